/*
 * Builds a complete sample learning school in memory: courses with lessons, people with
 * enrolments, lesson comments and chats. generateLearning fills one LearningData in that order,
 * because people enrol in courses by id, sales are summed on the courses, and comments are written
 * by the people. One seeded generator passes through the people and then the comments, so an extra
 * draw among the people changes the comments too. Dates count back from a single moment stored in
 * the data, so they move with the time of the run while the draws repeat for the same seed.
 */
#include "SampleLearning.h"

#include <QRandomGenerator>

namespace Demo {

namespace {

QJsonObject textBlock(const QString &html)
{
    return QJsonObject{{"type", "text"}, {"data", QJsonObject{{"html", html}}}};
}

// The asset id has to be the one kept in the lesson's assetId; addCourse sets both from the same
// string.
QJsonObject videoBlock(const QString &assetId)
{
    return QJsonObject{{"type", "video"}, {"data", QJsonObject{{"assetId", assetId}, {"title", "Видеоурок"}}}};
}

// The list mixes two forms on purpose of variety in the data: two objects with a "url" and one
// bare string without a leading slash. Whoever reads a gallery has to accept both.
QJsonObject galleryBlock(const QString &slug)
{
    return QJsonObject{{"type", "gallery"},
                       {"data", QJsonObject{{"images", QJsonArray{
                                                 QJsonObject{{"url", "/uploads/lessons/" + slug + "-1.jpg"}},
                                                 QJsonObject{{"url", "/uploads/lessons/" + slug + "-2.jpg"}},
                                                 "uploads/lessons/" + slug + "-3.jpg",
                                             }}}}};
}

QJsonObject audioBlock(const QString &slug, const QString &name)
{
    return QJsonObject{{"type", "audio"},
                       {"data", QJsonObject{{"url", "/uploads/audio/" + slug + ".mp3"}, {"name", name}}}};
}

// The address is built from the slug and the readable name travels separately, so a Russian file
// name with spaces does not end up in the path.
QJsonObject fileBlock(const QString &slug, const QString &fileName)
{
    return QJsonObject{{"type", "file"},
                       {"data", QJsonObject{{"url", "/uploads/files/" + slug + ".pdf"}, {"fileName", fileName}}}};
}

// Of the block helpers here, this is the one that sets "visibility"; the others leave the key out,
// so a reader has to treat a missing key as an ordinary block.
QJsonObject hiddenBlock()
{
    return QJsonObject{{"type", "text"},
                       {"visibility", "hidden"},
                       {"data", QJsonObject{{"html", "<p>Заметка куратора: дополнить урок ссылкой на вебинар.</p>"}}}};
}

// The plans are written as positional lists, so the order of these members matters: swapping the
// two flags or the two names would still compile and silently change the lessons.
struct LessonPlan {
    QString title;
    QString html;
    bool video;
    bool gallery;
    QString audio;   // audio name, empty: none
    QString file;    // file name, empty: none
};

// Turns the plans into stored lessons and then stores the course. The course is taken by value
// because its lesson ids are filled in here before the finished copy is added.
void addCourse(LearningData &d, Course course, const QList<LessonPlan> &plans)
{
    int n = 0;
    for (const LessonPlan &p : plans) {
        ++n;
        Lesson l;
        // The id drops the two characters "c-" from the course id and adds the lesson's place: the
        // first lesson of "c-pregnancy" is "l-pregnancy-1". generatePeople and generateComments
        // write such ids out, so inserting a lesson in the middle of a plan makes them point at
        // other lessons.
        l.id = QStringLiteral("l-%1-%2").arg(course.id.mid(2)).arg(n);
        l.courseId = course.id;
        l.title = p.title;
        // Positions go 10, 20, 30, which leaves room to place a lesson between two others.
        l.position = n * 10;
        const QString slug = course.id.mid(2) + QLatin1Char('-') + QString::number(n);
        l.blocks.append(textBlock(p.html));
        if (p.video) {
            // The asset id stays empty for a lesson without video.
            l.assetId = QStringLiteral("asset-") + slug;
            l.blocks.append(videoBlock(l.assetId));
        }
        if (p.gallery)
            l.blocks.append(galleryBlock(slug));
        if (!p.audio.isEmpty())
            l.blocks.append(audioBlock(slug, p.audio));
        if (!p.file.isEmpty())
            l.blocks.append(fileBlock(slug, p.file));
        // The second lesson of each course ends with a hidden block, so filtering can be seen in
        // every course.
        if (n == 2)
            l.blocks.append(hiddenBlock());
        // Ids are added in plan order, and this list is what keeps the order of lessons, as
        // d.lessons is looked up by id.
        course.lessonIds << l.id;
        d.lessons.insert(l.id, l);
    }
    // The course goes in last: adding it before the loop would store a copy with no lesson ids.
    d.courses << course;
}

void generateCourses(LearningData &d)
{
    // The largest hand-written course, with eight lessons that cover the combinations of video,
    // gallery, audio and file, including one that has text alone.
    addCourse(d,
              Course{QStringLiteral("c-pregnancy"), QStringLiteral("Счастливая беременность"), QStringLiteral("Беременность"),
                     QStringLiteral("published"), false, 0, QStringLiteral("s-pregnancy-autumn"), {}},
              {
                  {QStringLiteral("Как меняется тело по триместрам"),
                   QStringLiteral("<p>В этом уроке разберём, что происходит с телом в <b>каждом триместре</b>.</p>"
                                  "<p>Запишите свои ощущения &mdash; они пригодятся на консультации с врачом.</p>"),
                   true, true, QString(), QString()},
                  {QStringLiteral("Питание будущей мамы"),
                   QStringLiteral("<p>Главное правило: разнообразие, а не «за двоих».</p><ul><li>белок в каждом приёме пищи</li>"
                                  "<li>железо и фолаты</li><li>вода &ndash; 1,5&ndash;2 литра в день</li></ul>"),
                   true, false, QString(), QStringLiteral("Меню на неделю.pdf")},
                  {QStringLiteral("Сон и отдых во время беременности"),
                   QStringLiteral("<p>Спать лучше на левом боку, с подушкой между коленями.<br>Короткий дневной отдых &nbsp;— норма.</p>"),
                   false, true, QStringLiteral("Расслабление перед сном.mp3"), QString()},
                  {QStringLiteral("Тренировочные схватки: как отличить"),
                   QStringLiteral("<p>Тренировочные схватки нерегулярны и проходят после тёплого душа.</p>"
                                  "<p>Если интервал сокращается и схватки усиливаются &mdash; звоните в роддом.</p>"),
                   true, false, QString(), QStringLiteral("Дневник схваток.pdf")},
                  {QStringLiteral("Дыхание и расслабление"),
                   QStringLiteral("<p>Практика дыхания «квадрат»: вдох на 4 счёта, пауза, выдох на 4 счёта, пауза.</p>"),
                   true, false, QStringLiteral("Дыхание квадрат.mp3"), QString()},
                  {QStringLiteral("Отёки и как с ними справляться"),
                   QStringLiteral("<p>Небольшие отёки к вечеру бывают у многих. Следите за давлением и весом.</p>"),
                   false, false, QString(), QString()},
                  {QStringLiteral("Сумка в роддом"),
                   QStringLiteral("<p>Собираем сумку к 36-й неделе: документы, вещи для мамы, вещи для малыша.</p>"),
                   false, true, QString(), QStringLiteral("Чек-лист сумки в роддом.pdf")},
                  {QStringLiteral("Эмоции и поддержка близких"),
                   QStringLiteral("<p>Тревога перед родами &mdash; нормальна. Поговорите с партнёром о ваших страхах.</p>"),
                   true, false, QStringLiteral("Медитация спокойствия.mp3"), QString()},
              });
    addCourse(d,
              Course{QStringLiteral("c-birth"), QStringLiteral("Подготовка к родам"), QStringLiteral("Роды"),
                     QStringLiteral("published"), false, 0, QStringLiteral("s-birth-winter"), {}},
              {
                  {QStringLiteral("Периоды родов"),
                   QStringLiteral("<p>Роды проходят в три периода: раскрытие, изгнание и рождение последа.</p>"), true, true,
                   QString(), QString()},
                  {QStringLiteral("Позы в схватках"),
                   QStringLiteral("<p>Вертикальные позы облегчают схватки: на мяче, у опоры, на четвереньках.</p>"), true, true,
                   QString(), QString()},
                  {QStringLiteral("Обезболивание: что нужно знать"),
                   QStringLiteral("<p>Эпидуральная анестезия, дыхание, массаж &mdash; плюсы и ограничения каждого способа.</p>"),
                   true, false, QString(), QStringLiteral("Вопросы анестезиологу.pdf")},
                  {QStringLiteral("Партнёрские роды"),
                   QStringLiteral("<p>Как партнёр может помочь: массаж поясницы, вода, спокойный голос.</p>"), false, false,
                   QStringLiteral("Инструкция для партнёра.mp3"), QString()},
                  {QStringLiteral("Первые часы после родов"),
                   QStringLiteral("<p>Контакт кожа к коже и первое прикладывание к груди.</p>"), true, false, QString(),
                   QString()},
                  {QStringLiteral("Итоговая встреча с акушеркой"),
                   QStringLiteral("<p>Запись эфира с ответами на вопросы группы.</p>"), true, false, QString(),
                   QStringLiteral("Памятка после родов.pdf")},
              });
    addCourse(d,
              Course{QStringLiteral("c-breastfeeding"), QStringLiteral("Грудное вскармливание без слёз"),
                     QStringLiteral("Кормление"), QStringLiteral("published"), false, 0, QStringLiteral("s-gv-main"), {}},
              {
                  {QStringLiteral("Как устроена лактация"), QStringLiteral("<p>Молоко вырабатывается по запросу малыша.</p>"),
                   true, false, QString(), QString()},
                  {QStringLiteral("Правильное прикладывание"),
                   QStringLiteral("<p>Малыш захватывает ареолу, а не только сосок. Подбородок касается груди.</p>"), true, true,
                   QString(), QString()},
                  {QStringLiteral("Позы для кормления"),
                   QStringLiteral("<p>Колыбелька, из-под руки, лёжа на боку.</p>"), false, true, QString(), QString()},
                  {QStringLiteral("Лактостаз: профилактика"),
                   QStringLiteral("<p>Частые кормления и свободное бельё &mdash; лучшая профилактика.</p>"), true, false,
                   QString(), QStringLiteral("Что делать при лактостазе.pdf")},
                  {QStringLiteral("Сцеживание и хранение молока"),
                   QStringLiteral("<p>Сцеженное молоко хранится в холодильнике до 4 суток.</p>"), false, false, QString(),
                   QStringLiteral("Таблица хранения молока.pdf")},
              });

    // The number of topics sets the number of marathon lessons, while the course title promises 10
    // days, so the two have to be changed together.
    const QStringList marathonTopics = {
        QStringLiteral("знакомимся с телом"),    QStringLiteral("дыхание животом"),  QStringLiteral("мягкая растяжка"),
        QStringLiteral("тревога и как её отпустить"), QStringLiteral("сон без снотворного"), QStringLiteral("прогулка-медитация"),
        QStringLiteral("разговор с малышом"),     QStringLiteral("тело после нагрузки"), QStringLiteral("границы и отдых"),
        QStringLiteral("итоги и план на месяц"),
    };
    QList<LessonPlan> marathon;
    for (int day = 1; day <= marathonTopics.size(); ++day) {
        // The first day gets its own wording; the others are numbered, as in "2-й день: дыхание
        // животом". Topics count from 0 and days from 1, hence the day - 1.
        const QString title = day == 1 ? QStringLiteral("Первый день марафона: ") + marathonTopics[0]
                                       : QStringLiteral("%1-й день: %2").arg(day).arg(marathonTopics[day - 1]);
        // The day number decides the contents: no video on days 3, 6 and 9, a gallery on day 5,
        // audio on even days. Day 6 thus has audio but no video. The HTML comment inside the text
        // is part of the lesson data, not a note on this code.
        marathon.append({title,
                         QStringLiteral("<p>Задание дня: 15 минут практики и короткая запись в дневнике.</p>"
                                        "<!-- внутренний комментарий редактора --><p>Делитесь впечатлениями в комментариях!</p>"),
                         day % 3 != 0, day == 5, day % 2 == 0 ? QStringLiteral("Практика дня %1.mp3").arg(day) : QString(),
                         QString()});
    }
    addCourse(d,
              Course{QStringLiteral("c-marathon"), QStringLiteral("Марафон «10 дней спокойствия»"), QStringLiteral("Марафоны"),
                     QStringLiteral("published"), false, 0, QStringLiteral("s-marathon-dec"), {}},
              marathon);
    // The one course with the status "draft". It is also missing from the courses people enrol in
    // and from the prices, so its sales sum stays 0.
    addCourse(d,
              Course{QStringLiteral("c-sleep"), QStringLiteral("Сон малыша от 0 до 1 года"), QStringLiteral("Сон"),
                     QStringLiteral("draft"), false, 0, QString(), {}},
              {
                  {QStringLiteral("Нормы сна по месяцам"), QStringLiteral("<p>Таблица норм сна и бодрствования.</p>"), false,
                   false, QString(), QStringLiteral("Нормы сна.pdf")},
                  {QStringLiteral("Ритуалы перед сном"), QStringLiteral("<p>Купание, кормление, колыбельная.</p>"), true, false,
                   QStringLiteral("Колыбельные.mp3"), QString()},
                  {QStringLiteral("Ночные пробуждения"), QStringLiteral("<p>Почему малыш просыпается и как помочь.</p>"),
                   true, false, QString(), QString()},
              });
    // Unlike the other courses, this one has an empty third member and true as its fifth, so the
    // data holds both cases.
    addCourse(d,
              Course{QStringLiteral("c-recovery"), QStringLiteral("Восстановление после родов"), QString(),
                     QStringLiteral("published"), true, 0, QString(), {}},
              {
                  {QStringLiteral("Мышцы тазового дна"), QStringLiteral("<p>Упражнения Кегеля и когда их начинать.</p>"), true,
                   false, QString(), QString()},
                  {QStringLiteral("Диастаз: проверяем сами"), QStringLiteral("<p>Простой тест на диастаз.</p>"), true, true,
                   QString(), QString()},
              });

    // One lesson keeps the older content form: a "video" key, no blocks.
    Lesson &legacy = d.lessons[QStringLiteral("l-sleep-3")];
    // The lesson must already exist here, since looking up a missing id with [] would insert an
    // empty one. It is the third plan of the sleep course and was built with blocks and an asset
    // as usual; this flag is all that sets it apart.
    legacy.legacyVideo = true;

    // Three of the six courses get an entry; a reader has to expect none for the breastfeeding,
    // sleep and recovery courses.
    d.openDays.insert(QStringLiteral("c-pregnancy"), 8);
    d.openDays.insert(QStringLiteral("c-birth"), 5);
    d.openDays.insert(QStringLiteral("c-marathon"), 4);
}

// Fills the people, their enrolments and the finished lessons of the demo student, and last the
// sales sums. It needs the courses in place and leaves the generator where generateComments goes
// on.
void generatePeople(LearningData &d, QRandomGenerator &rng)
{
    // Runs parallel to the Latin names below: one index picks from both, so the lists must keep
    // the same length and order. Surnames are drawn on their own and may be changed freely.
    static const QStringList first = {
        QStringLiteral("Екатерина"), QStringLiteral("Мария"),   QStringLiteral("Анастасия"), QStringLiteral("Дарья"),
        QStringLiteral("Ольга"),     QStringLiteral("Юлия"),    QStringLiteral("Алина"),     QStringLiteral("Ксения"),
        QStringLiteral("Виктория"),  QStringLiteral("Полина"),  QStringLiteral("Елена"),     QStringLiteral("Светлана"),
        QStringLiteral("Наталья"),   QStringLiteral("Валерия"), QStringLiteral("Софья"),     QStringLiteral("Алёна"),
    };
    static const QStringList last = {
        QStringLiteral("Иванова"),  QStringLiteral("Смирнова"), QStringLiteral("Кузнецова"), QStringLiteral("Попова"),
        QStringLiteral("Васильева"), QStringLiteral("Соколова"), QStringLiteral("Михайлова"), QStringLiteral("Новикова"),
        QStringLiteral("Фёдорова"), QStringLiteral("Морозова"), QStringLiteral("Волкова"),   QStringLiteral("Алексеева"),
        QStringLiteral("Лебедева"), QStringLiteral("Семёнова"), QStringLiteral("Егорова"),   QStringLiteral("Павлова"),
    };
    static const QStringList latin = {
        QStringLiteral("ekaterina"), QStringLiteral("maria"),   QStringLiteral("anastasia"), QStringLiteral("daria"),
        QStringLiteral("olga"),      QStringLiteral("julia"),   QStringLiteral("alina"),     QStringLiteral("ksenia"),
        QStringLiteral("viktoria"),  QStringLiteral("polina"),  QStringLiteral("elena"),     QStringLiteral("svetlana"),
        QStringLiteral("natalia"),   QStringLiteral("valeria"), QStringLiteral("sofia"),     QStringLiteral("alena"),
    };

    // The demo student comes first and takes no draws. Her id is written out again in the comments
    // and chats, so it has to stay the same there.
    d.people << Person{QStringLiteral("u-student-1"), QStringLiteral("Анна"), QStringLiteral("Петрова"),
                       QStringLiteral("student@lumera.demo"), QStringLiteral("+7 916 204-18-37"), true};
    for (int i = 1; i <= 36; ++i) {
        const int f = int(rng.bounded(first.size()));
        Person p;
        // The number is padded to three digits: person 7 becomes "u-st-007".
        p.id = QStringLiteral("u-st-%1").arg(i, 3, 10, QLatin1Char('0'));
        p.firstName = first[f];
        p.lastName = last[int(rng.bounded(last.size()))];
        p.email = QStringLiteral("%1.%2@example.ru").arg(latin[f]).arg(100 + i);
        // The bounds exclude their upper end, so the groups have exactly 2, 3, 2 and 2 digits, and
        // the leading 9 gives a mobile number.
        p.phone = QStringLiteral("+7 9%1 %2-%3-%4")
                      .arg(rng.bounded(10, 100))
                      .arg(rng.bounded(100, 1000))
                      .arg(rng.bounded(10, 100))
                      .arg(rng.bounded(10, 100));
        // About 70 in 100 have started; the others still get enrolments below, but without a start
        // date.
        p.started = rng.bounded(100) < 70;
        // This hits persons 11, 22 and 33. The names are cleared after the draws, so the people
        // after them are the same as without this step.
        if (i % 11 == 0) { // a few signed up with an e-mail only
            p.firstName.clear();
            p.lastName.clear();
        }
        d.people << p;
    }

    // The demo student's own enrolments.
    const QString me = QStringLiteral("u-student-1");
    // The chats retell these dates: the curators' chat opens 41 days ago, and the marathon payment
    // arrives 10 minutes before that enrolment.
    d.enrolments << Enrolment{me, QStringLiteral("c-pregnancy"), d.now.addDays(-41)}
                 << Enrolment{me, QStringLiteral("c-birth"), d.now.addDays(-12)}
                 << Enrolment{me, QStringLiteral("c-marathon"), d.now.addDays(-3)};
    // Half-finished courses: five of eight lessons on pregnancy, two of six on birth and three of
    // ten in the marathon. The ids must match those made by addCourse, as nothing here checks
    // them.
    const QStringList myDone = {QStringLiteral("l-pregnancy-1"), QStringLiteral("l-pregnancy-2"),
                                QStringLiteral("l-pregnancy-3"), QStringLiteral("l-pregnancy-4"),
                                QStringLiteral("l-pregnancy-5"), QStringLiteral("l-birth-1"),
                                QStringLiteral("l-birth-2"),     QStringLiteral("l-marathon-1"),
                                QStringLiteral("l-marathon-2"),  QStringLiteral("l-marathon-3")};
    // The key joins person and lesson with a bar, as in "u-student-1|l-birth-1"; lookups have to
    // build it the same way.
    for (const QString &l : myDone)
        d.completed.insert(me + QLatin1Char('|') + l);

    // The draft sleep course is left out, so nobody is enrolled in it.
    const QStringList sellable = {QStringLiteral("c-pregnancy"), QStringLiteral("c-birth"),
                                  QStringLiteral("c-breastfeeding"), QStringLiteral("c-marathon"),
                                  QStringLiteral("c-recovery")};
    for (const Person &p : d.people) {
        // The demo student already has her fixed enrolments; random ones could repeat a course.
        if (p.id == me)
            continue;
        const int count = 1 + int(rng.bounded(3));
        QStringList picked;
        // Draws again until the courses differ. This ends because at most 3 are wanted and 5 are
        // on offer, so the list above must not become shorter than 3.
        while (picked.size() < count) {
            const QString c = sellable[int(rng.bounded(sellable.size()))];
            if (!picked.contains(c))
                picked << c;
        }
        for (const QString &c : picked) {
            // The start lies between 1 day and just under 200 days ago. For someone who has not
            // started the date is null and no draws are taken, so readers must check it before
            // counting days.
            const QDateTime started =
                p.started ? d.now.addDays(-int(rng.bounded(1, 200))).addSecs(-int(rng.bounded(86400))) : QDateTime();
            d.enrolments << Enrolment{p.id, c, started};
        }
    }
    // This has to run after all the enrolments are in. It counts them per course, the demo student
    // and those not yet started included, and multiplies by the price: 10 enrolments in the birth
    // course give 49000.
    for (Course &c : d.courses) {
        int students = 0;
        for (const Enrolment &e : d.enrolments)
            students += e.courseId == c.id ? 1 : 0;
        static const QHash<QString, double> prices = {
            {QStringLiteral("c-pregnancy"), 6900}, {QStringLiteral("c-birth"), 4900},
            {QStringLiteral("c-breastfeeding"), 3900}, {QStringLiteral("c-marathon"), 1990},
            {QStringLiteral("c-recovery"), 2900},
        };
        // A course without a price, here the sleep course, falls back to 0.
        c.salesSum = students * prices.value(c.id, 0);
    }
}

// Replies nest to any depth through the list of the same type; generateComments walks them with a
// stack instead of recursion.
struct ReplyPlan {
    QString role;  // "client" (the same student), or who of the staff answers (see staffByPlan)
    QString body;
    QList<ReplyPlan> replies;
};

// One top comment with its answers. Score and flags are copied as they are to the triage fields of
// that comment; replies get none.
struct ThreadPlan {
    QString body;
    int score;
    QStringList flags;
    QList<ReplyPlan> replies;
};

// Turns each plan into one top comment and its replies, stored flat in d.comments and tied
// together by parentId. Replies are stored right after their top comment, parents before children.
void generateComments(LearningData &d, QRandomGenerator &rng)
{
    const QList<ThreadPlan> plans = {
        {QStringLiteral("Спасибо за урок! А можно делать это упражнение, если врач говорит про тонус?"), 82,
         {QStringLiteral("вопрос"), QStringLiteral("здоровье")},
         {{QStringLiteral("curator"),
           QStringLiteral("Здравствуйте! При тонусе сначала посоветуйтесь с вашим врачом. Дыхательные практики можно без ограничений."),
           {{QStringLiteral("client"), QStringLiteral("Спасибо! А если после дыхания живот всё равно каменеет?"),
             {{QStringLiteral("teacher"),
               QStringLiteral("Тогда прилягте на левый бок и отдохните. Если повторяется чаще 4 раз в час — позвоните врачу."), {}}}}}}}},
        {QStringLiteral("Как понять, что это тренировочные схватки, а не настоящие?"), 74, {QStringLiteral("вопрос")}, {}},
        {QStringLiteral("Очень полезно, особенно про дыхание. Попробовала вечером и уснула быстрее 🙂"), 12,
         {QStringLiteral("благодарность")},
         {{QStringLiteral("curator"), QStringLiteral("Как здорово! Продолжайте практику каждый день."), {}}}},
        {QStringLiteral("У меня сильно отекают ноги к вечеру и болит голова, это нормально на 33 неделе?"), 95,
         {QStringLiteral("здоровье"), QStringLiteral("срочно")}, {}},
        {QStringLiteral("Не открывается видео на телефоне, только звук."), 60, {QStringLiteral("техническая проблема")},
         {{QStringLiteral("admin"), QStringLiteral("Попробуйте обновить приложение браузера. Мы проверили — видео работает."),
           {{QStringLiteral("client"), QStringLiteral("Обновила, теперь всё показывает, спасибо!"), {}}}}}},
        {QStringLiteral("Сделала задание, но не поняла, куда загружать фото."), 40, {QStringLiteral("вопрос")}, {}},
        {QStringLiteral("Какие вещи точно нужно взять в роддом, а что лишнее?"), 55, {QStringLiteral("вопрос")},
         {{QStringLiteral("curator"), QStringLiteral("Посмотрите чек-лист к уроку «Сумка в роддом» — там всё по пунктам."), {}}}},
        {QStringLiteral("Спасибо, девочки, что делитесь опытом, стало намного спокойнее."), 5, {QStringLiteral("благодарность")},
         {}},
        {QStringLiteral("Малыш часто срыгивает после кормления, что делать?"), 68,
         {QStringLiteral("вопрос"), QStringLiteral("здоровье")},
         {{QStringLiteral("teacher"), QStringLiteral("Подержите малыша столбиком 10–15 минут после кормления."),
           {{QStringLiteral("client"), QStringLiteral("А если срыгивает фонтаном?"),
             {{QStringLiteral("teacher"), QStringLiteral("Фонтаном — это повод показать малыша педиатру в ближайшие дни."), {}}}}}}}},
        {QStringLiteral("Болит спина при кормлении лёжа, как правильно положить подушку?"), 47, {QStringLiteral("вопрос")}, {}},
        {QStringLiteral("Сегодня первый день без тревожных мыслей. Марафон работает!"), 8, {QStringLiteral("благодарность")},
         {}},
        {QStringLiteral("Не успеваю делать практику днём, можно вечером перед сном?"), 35, {QStringLiteral("вопрос")},
         {{QStringLiteral("curator"), QStringLiteral("Конечно! Главное — регулярность, время выбирайте удобное."), {}}}},
    };

    // Plans and lessons are paired by index, so their order matters: the swelling question, plan 3
    // counting from 0, lands on the swelling lesson "l-pregnancy-6". There are 12 plans and 11
    // lessons, so the last plan wraps round to "l-pregnancy-1" and shares it with the first.
    const QList<QString> commentable = {
        QStringLiteral("l-pregnancy-1"), QStringLiteral("l-pregnancy-4"), QStringLiteral("l-pregnancy-5"),
        QStringLiteral("l-pregnancy-6"), QStringLiteral("l-pregnancy-7"), QStringLiteral("l-breastfeeding-2"),
        QStringLiteral("l-breastfeeding-3"), QStringLiteral("l-marathon-1"), QStringLiteral("l-marathon-2"),
        QStringLiteral("l-marathon-4"), QStringLiteral("l-birth-2"),
    };
    // The plans name who answers; the service knows staff only by the roles
    // "owner", "admin", "teacher" and "manager" (a curator is a teacher).
    struct Staff {
        QString role;
        QString name;
    };
    // A role missing from this table would give a reply with an empty role and name, so a new role
    // in the plans needs an entry here.
    static const QHash<QString, Staff> staffByPlan = {
        {QStringLiteral("curator"), {QStringLiteral("teacher"), QStringLiteral("Куратор Вера Андреевна")}},
        {QStringLiteral("teacher"), {QStringLiteral("teacher"), QStringLiteral("Мария Белова")}},
        {QStringLiteral("admin"), {QStringLiteral("admin"), QStringLiteral("Ольга Смирнова")}},
    };

    // Only students enrolled somewhere write; the demo student writes the first thread.
    QList<const Person *> writers;
    // The pointers refer to elements of d.people, which must not grow while they are in use. The
    // list must not be empty either, as an author is picked from it by index.
    for (const Person &p : d.people)
        if (p.started)
            writers << &p;

    for (int i = 0; i < plans.size(); ++i) {
        const ThreadPlan &plan = plans[i];
        const QString lessonId = commentable[i % commentable.size()];
        // The first thread goes to the demo student without a draw, so she has a conversation of
        // her own whatever the seed.
        const Person *author = i == 0 ? d.person(QStringLiteral("u-student-1")) : writers[int(rng.bounded(writers.size()))];
        Comment top;
        top.id = d.newId(QStringLiteral("cm-"));
        // The thread id is derived from the lesson, not from the comment, so two top comments on
        // one lesson share a thread.
        top.threadId = QStringLiteral("t-") + lessonId;
        top.lessonId = lessonId;
        top.authorId = author->id;
        // For the people with only an e-mail this leaves an empty name, since trimming removes the
        // joining space.
        top.authorName = (author->firstName + QLatin1Char(' ') + author->lastName).trimmed();
        top.authorRole = QStringLiteral("client");
        top.body = plan.body;
        // Threads go back in steps of 90 minutes plus up to 50 more: the first is 90 to 140
        // minutes old, the second 180 to 230. As the extra is smaller than the step, plan order
        // stays newest first.
        top.createdAt = d.now.addSecs(-qint64(i + 1) * 5400 - qint64(rng.bounded(3000)));
        top.triageScore = plan.score;
        top.triageFlags = plan.flags;
        // An unanswered comment counts as unread. Of the six answered ones, those at 0, 4 and 8
        // are unread too, so an answer does not imply that it was read.
        top.readByTeacher = !plan.replies.isEmpty() && i % 4 != 0;
        d.comments << top;

        // Replies, depth first, each a little later than its parent.
        struct Pending { const ReplyPlan *plan; QString parentId; QDateTime parentAt; };
        QList<Pending> stack;
        // Pushed in reverse because the stack gives back the last one first; this way the first
        // reply is handled first. The pointers lead into plans, which outlives the loop.
        for (auto it = plan.replies.crbegin(); it != plan.replies.crend(); ++it)
            stack.append({&*it, top.id, top.createdAt});
        bool lastIsStudent = false;
        while (!stack.isEmpty()) {
            const Pending p = stack.takeLast();
            Comment r;
            r.id = d.newId(QStringLiteral("cm-"));
            r.threadId = top.threadId;
            r.lessonId = lessonId;
            r.parentId = p.parentId;
            // A "client" reply comes from the author of the top comment, so a thread is a talk
            // between one student and the staff.
            if (p.plan->role == QLatin1String("client")) {
                r.authorRole = p.plan->role;
                r.authorId = author->id;
                r.authorName = top.authorName;
                lastIsStudent = true;
            } else {
                const Staff staff = staffByPlan.value(p.plan->role);
                r.authorRole = staff.role;
                // Staff replies share this one id, whichever role and name the table gives.
                r.authorId = QStringLiteral("u-teacher-1");
                r.authorName = staff.name;
                // Set for the admin's reply alone, so both places for an author's name occur in
                // the data.
                r.nameInUserObject = r.authorRole == QLatin1String("admin");
                lastIsStudent = false;
            }
            r.body = p.plan->body;
            // A reply comes 20 to 60 minutes after its parent, not after the reply stored before
            // it.
            r.createdAt = p.parentAt.addSecs(1200 + qint64(rng.bounded(2400)));
            d.comments << r;
            // Children go on top of the waiting siblings, so a whole branch is finished before the
            // next reply of the same level.
            for (auto it = p.plan->replies.crbegin(); it != p.plan->replies.crend(); ++it)
                stack.append({&*it, r.id, r.createdAt});
        }
        // The top comment was stored as a copy before its replies were known, so it has to be
        // found again by id. The flag is set when the last stored reply is the student's, which
        // here is true only of the thread about the video.
        for (Comment &c : d.comments)
            if (c.id == top.id)
                c.hasUnreadReplies = lastIsStudent;
    }
}

// The chats take nothing from the generator, so their text is the same for every seed and only the
// times move.
void generateChats(LearningData &d)
{
    const QString me = QStringLiteral("u-student-1");
    d.chats << Chat{QStringLiteral("chat-curators"), me, QStringLiteral("Кураторы курса «Счастливая беременность»"), 1}
            << Chat{QStringLiteral("chat-care"), me, QStringLiteral("Служба заботы Lumera"), 0};
    // Messages are stored in the order of the calls and not sorted, so the calls for one chat must
    // go from the oldest to the newest.
    auto add = [&](const QString &chat, const QString &sender, const QString &text, qint64 minutesAgo, bool system) {
        d.messages << Message{d.newId(QStringLiteral("msg-")), chat, sender, text, d.now.addSecs(-minutesAgo * 60), system};
    };
    // System messages have an empty sender. The age is in minutes: 60 * 24 * 41 = 59040, or 41
    // days.
    add(QStringLiteral("chat-curators"), QString(), QStringLiteral("Чат с кураторами создан"), 60 * 24 * 41, true);
    add(QStringLiteral("chat-curators"), QStringLiteral("u-teacher-1"),
        QStringLiteral("Анна, добро пожаловать на курс! Пишите сюда любые вопросы по урокам."), 60 * 24 * 41 - 5, false);
    add(QStringLiteral("chat-curators"), me, QStringLiteral("Спасибо! Подскажите, уроки можно смотреть в любом порядке?"),
        60 * 24 * 40, false);
    add(QStringLiteral("chat-curators"), QStringLiteral("u-teacher-1"),
        QStringLiteral("Лучше по порядку: каждый следующий урок опирается на предыдущий."), 60 * 24 * 40 - 30, false);
    add(QStringLiteral("chat-curators"), QStringLiteral("u-teacher-1"),
        QStringLiteral("Анна, как ваше самочувствие после практики дыхания? Получилось выполнить задание?"), 95, false);
    add(QStringLiteral("chat-care"), QString(), QStringLiteral("Оплата марафона «10 дней спокойствия» получена"),
        60 * 24 * 3 + 10, true);
    add(QStringLiteral("chat-care"), QStringLiteral("u-admin-1"),
        QStringLiteral("Доступ к марафону открыт. Новый день открывается каждое утро в 9:00 по Москве."), 60 * 24 * 3, false);
    add(QStringLiteral("chat-care"), me, QStringLiteral("Отлично, спасибо!"), 60 * 24 * 3 - 15, false);
}

} // namespace

std::shared_ptr<LearningData> generateLearning(quint32 seed)
{
    auto d = std::make_shared<LearningData>();
    d->now = QDateTime::currentDateTimeUtc();
    // Cuts the milliseconds, so the dates counted back from this moment fall on whole seconds.
    d->now.setTime(QTime(d->now.time().hour(), d->now.time().minute(), d->now.time().second()));
    // Mixing in a constant gives this part draws of its own, apart from a generator started with
    // the plain seed.
    QRandomGenerator rng(seed ^ 0x4c45524eu);
    // The order is fixed: sales sums need the courses, and comments need the people as authors.
    generateCourses(*d);
    generatePeople(*d, rng);
    generateComments(*d, rng);
    generateChats(*d);
    return d;
}

} // namespace Demo
