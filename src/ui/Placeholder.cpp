// The shared presentation kit grows here.
namespace Lumera::Ui { int placeholderAnchor() { return 0; } }
