#pragma once

// What the student mode keeps of an account beyond sign-out, and its removal.

class Session;

namespace Student {

// Empties the student's courses and avatar address in memory, deletes the
// courses cache file and the stored avatar address, so whoever signs in next
// on this machine sees nothing of her.
void forgetStudent(Session &session);

} // namespace Student
