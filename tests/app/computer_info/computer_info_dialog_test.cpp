/*
 * Tests that open ComputerInfoDialog over a themed window and check what it shows for the JSON
 * that the PowerShell run prints. describe() writes that JSON as a control file, and behave() can
 * make the run slow or make it fail. open() builds the dialog with a collector factory, so every
 * collection goes through the same ComputerInfoCollector, launcher and task scope. The helpers
 * wait until a named body (loading, failure or content) is shown and building has ended. They then
 * read labels, rows and badges by object name and skip widgets hidden on purpose. TearDown deletes
 * the dialog before it closes the launcher and waits for the task scope, so no run or task can
 * outlive a test.
 */
#include "computer_info/ui/computer_info_dialog.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "computer_info/computer_info_collector.h"
#include "computer_info/ui/computer_info_badge.h"
#include "computer_info/ui/computer_info_rows.h"
#include "computer_info/ui/usage_bar.h"
#include "controls/orvek_theme.h"
#include "hidden_on_purpose.h"
#include "markup_probe.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::StandInWindows;
using Json = nlohmann::json;

// The only message the failure body shows. It is compared both with the label's text and with its
// accessible name.
constexpr char kFailureText[] =
    "Не удалось получить сведения Windows. Попробуйте обновить данные или запустите программу "
    "повторно.";

// Every object of a list the way the script writes it, with the members a
// test sets.
const Json kComputer = Json::parse(R"({
    "computer_name": "BUH-01", "operating_system": "Windows 11 Pro 64-bit",
    "processor": "Intel Core i5-12400", "memory_gb": 15.9,
    "graphics": [{"name": "Intel UHD 730", "memory_gb": 0}, {"name": "NVIDIA GTX 1650", "memory_gb": 4}],
    "disks": [{"name": "Samsung SSD 980", "type": "SSD", "size_gb": 476.9},
              {"name": "", "type": "HDD", "size_gb": 931.5}],
    "volumes": [{"name": "C:", "label": "System", "total_gb": 10, "used_gb": 9.5, "free_gb": 0.5},
                {"name": "D:", "label": "", "total_gb": 100, "used_gb": 50, "free_gb": 50},
                {"name": "E:", "total_gb": 0, "used_gb": 3, "free_gb": 0}],
    "network": [{"name": "Intel Ethernet", "ip": "192.168.1.20", "mode": "DHCP", "gateway": "192.168.1.1"},
                {"name": "Wi-Fi", "ip": "", "mode": "Статический", "gateway": ""}],
    "shares": [{"name": "Обмен", "path": "D:\\Обмен", "description": "Для бухгалтерии"}],
    "printers": [{"name": "HP LaserJet", "driver": "HP Universal", "port": "IP_192.168.1.50",
                  "status": "Готов", "is_default": true, "is_network": true,
                  "is_shared": true, "share_name": "HPLJ"},
                 {"name": "Canon", "status": "Не в сети", "is_default": false}],
    "driver_issues": [
        {"name": "Wi-Fi адаптер", "device_class": "Net", "manufacturer": "Realtek",
         "device_id": "PCI\\VEN_10EC", "error_code": 28,
         "error": "Драйверы для устройства не установлены",
         "driver_provider": "", "driver_version": "", "is_signed": false},
        {"name": "Камера", "error_code": 10, "error": "Устройство не может быть запущено",
         "driver_provider": "Contoso", "driver_version": "1.2", "is_signed": false},
        {"name": "Мышь", "error_code": "43", "is_signed": true}]
})");

// The system fields are blank or null and every list is empty, so each section falls back to its
// empty state and the system rows fall back to their defaults. The computer name is kept so that
// the first system value is still known.
const Json kBareComputer = Json::parse(R"({
    "computer_name": "BUH-01", "operating_system": " ", "processor": null, "memory_gb": null,
    "graphics": [], "disks": [], "volumes": [], "network": [],
    "shares": [], "printers": [], "driver_issues": []})");

// Enough rows that the dialog adds them over many event-loop turns.
Json largeComputer() {
    // Starts from the bare description so that only these lists grow: 80 driver issues, 80
    // printers and 30 volumes. The system section keeps its five rows, which is the count the
    // large-description test expects at first.
    Json computer = kBareComputer;
    for (int index = 0; index < 80; ++index) {
        // Code 28 is a severe problem in the driver test. Putting the index in each name lets a
        // test check that the first and last rows come in order.
        computer["driver_issues"].push_back(
            {{"name", "Устройство " + std::to_string(index)}, {"error_code", 28}});
        computer["printers"].push_back({{"name", "Принтер " + std::to_string(index)}});
    }
    for (int index = 0; index < 30; ++index) {
        // Volumes get only a name, V0: to V29:, which is enough to count them and check their
        // order.
        computer["volumes"].push_back({{"name", "V" + std::to_string(index) + ":"}});
    }
    return computer;
}

// Calls back the moment the dialog puts a body in its card, before the
// event loop turns again.
class BodyWatch : public QObject {
public:
    // The filter sits on the card itself, so it sees the bodies the dialog adds directly to the
    // card. The watch has no parent, so the caller must keep it alive for as long as it has to
    // watch.
    BodyWatch(QWidget* card, std::function<void(const QString& body)> seen)
        : seen_(std::move(seen)) {
        card->installEventFilter(this);
    }

protected:
    // ChildAdded is sent while the child is being parented, so the callback runs inside the
    // dialog's own call, before a later turn can add rows. Returning false lets the card handle
    // the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The callbacks match on the object name, so a body is recognised only if its name is
            // already set when it is added.
            seen_(static_cast<QChildEvent*>(event)->child()->objectName());
        }
        return false;
    }

private:
    std::function<void(const QString&)> seen_;
};

// The dialog over a window, collecting from the stand-in PowerShell, which
// prints kComputer unless a test sets something else.
class ComputerInfoDialogTest : public testing::Test {
protected:
    // Every test starts from kComputer. A test that needs other data calls describe() again before
    // open(), which overwrites the same file.
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        describe(kComputer);
    }
    void TearDown() override {
        // data() is null once the dialog has deleted itself, and deleting null does nothing, so
        // this works whether or not the test closed it. The dialog goes first so that its work can
        // stop before the launcher and the task scope close.
        delete dialog_.data();
        launcher_.close();
        // Waits up to 10 seconds. A false result means work outlived the test, and the test fails.
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(10s)));
    }

    // Must run before open(), because opening is what starts a collection, and that collection
    // reads this file.
    void describe(const Json& computer) const {
        ASSERT_TRUE(windows_.setControlFile("computer-info.json",
                                            QByteArray::fromStdString(computer.dump())));
    }
    // Keys used below: delay_ms slows the run (400 keeps the loading body up long enough to check,
    // 30000 keeps it running until the dialog closes), and exit_code 1 makes the run fail.
    void behave(const Json& behaviour) const {
        windows_.setBehaviour("powershell.exe.computer-info", behaviour);
    }
    void behaveNormally() const {
        // Removing the behaviour file makes the next run print the described JSON again.
        QFile::remove(windows_.root() + "/.winstubs/behaviour/powershell.exe.computer-info.json");
    }

    ComputerInfoDialog& open(QSize windowSize = {1200, 900}) {
        // Replacing window_ destroys any previous window and any dialog still parented to it, and
        // the QPointer then reads null.
        window_ = std::make_unique<QWidget>();
        window_->resize(windowSize);
        OrvekTheme::apply(window_.get());
        window_->show();
        // The factory is given a fresh stop token per collection. Capturing the collector by
        // pointer makes every refresh and retry go through the same collector.
        ComputerInfoCollector* collector = &collector_;
        dialog_ = new ComputerInfoDialog(
            window_.get(),
            [collector](std::shared_ptr<RunStop> stop) {
                return collector->collectComputerInfo(std::move(stop));
            },
            launcher_, environment_, tasks_);
        dialog_->show();
        return *dialog_;
    }
    // What the customer sees: a body that is taken away is hidden and stays
    // in the dialog while it is deleted, a few widgets per turn. (Widgets
    // just added are hidden until their first turn, but not on purpose.)
    template <typename T = QWidget>
    static QList<T*> shown(const QWidget* within, const char* name = nullptr) {
        QList<T*> found;
        // QString::fromLatin1(nullptr) gives a null string, which findChildren treats as matching
        // any name, so shown<T>(w) lists every widget of type T.
        for (T* widget : within->findChildren<T*>(QString::fromLatin1(name))) {
            if (!test::hiddenOnPurpose(widget, within)) {
                found.append(widget);
            }
        }
        return found;
    }
    // Waits for the body the dialog shows once a collection has ended, with
    // every row of a description in place.
    QWidget* body(const char* name) {
        // The content body only counts once building has ended, that is, once every row is in
        // place. After 10 seconds this returns null, so the caller's ASSERT_NE fails instead of
        // hanging.
        const bool appeared = QTest::qWaitFor(
            [this, name] {
                return dialog_ && !shown(dialog_, name).isEmpty() && !dialog_->isBuilding();
            },
            10000);
        if (!appeared) {
            return nullptr;
        }
        // The sections are laid out once the scroll area has given them its width.
        const QWidget* card = dialog_->findChild<QWidget*>("computerInfoCard");
        // Loading and failure bodies have no sections, and then the width wait is skipped.
        const QWidget* sections = shown(dialog_, "computerInfoSections").value(0);
        if (sections &&
            !QTest::qWaitFor([&] { return sections->width() == card->width(); }, 5000)) {
            return nullptr;
        }
        // Delivers the pending layout requests now, so positions and heights include the last rows
        // before a test reads them.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return shown(dialog_, name).value(0);
    }
    QWidget* section(const QString& title) const {
        // The accessible name holds the section title. The result is null when no shown section
        // has it.
        for (QWidget* section : shown(dialog_, "computerInfoSection")) {
            if (section->accessibleName() == title) {
                return section;
            }
        }
        return nullptr;
    }
    // Label texts in child order, which the tests compare as whole lists.
    static QStringList texts(const QWidget* within, const char* name) {
        QStringList found;
        for (const QLabel* label : shown<QLabel>(within, name)) {
            found.append(label->text());
        }
        return found;
    }
    static QList<QWidget*> rows(const QWidget* within) { return shown(within, "computerInfoRow"); }
    // Text and colour pairs in child order, so a test checks both which badges appear and in what
    // sequence.
    static std::vector<std::pair<QString, QColor>> badges(const QWidget* within) {
        std::vector<std::pair<QString, QColor>> found;
        for (const ComputerInfoBadge* badge : shown<ComputerInfoBadge>(within)) {
            found.emplace_back(badge->text(), badge->colour());
        }
        return found;
    }

    // Declared first, so it is destroyed last, after everything that launched programs through it.
    StandInWindows windows_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    TaskScope tasks_;
    // Members are initialised in declaration order, so this must stay below launcher_ and
    // environment_ to receive constructed objects.
    ComputerInfoCollector collector_{launcher_, environment_, {.run = 10s}};
    std::unique_ptr<QWidget> window_;
    // Turns null when the dialog deletes itself on close. The close tests wait for exactly that.
    QPointer<ComputerInfoDialog> dialog_;
};

// Up to 1120x840 the card is the window minus 48 each way (1000x800 gives 952x752, 1120x840 gives
// 1072x792). From 1121x841 on, it stays at 1040x780, so a 1200x900 window gets the same card.
TEST(ComputerInfoDialogSizeTest, CardFollowsTheWindow) {
    const struct {
        QSize window;
        QSize card;
    } cases[] = {
        {{1000, 800}, {952, 752}},  {{800, 600}, {752, 552}},   {{1200, 900}, {1040, 780}},
        {{1121, 841}, {1040, 780}}, {{1120, 840}, {1072, 792}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputerInfoDialog::cardSize(c.window), c.card) << c.window.width();
    }
}

// Rounds to one decimal place (476.94 gives 476.9, 16 gives 16.0). 0.04 and -0.01 both come out as
// 0.0, with no minus sign.
TEST(ComputerInfoDialogSizeTest, NumbersHaveExactlyOneDecimal) {
    const struct {
        double value;
        const char* shown;
    } cases[] = {{15.9, "15.9"}, {0, "0.0"},    {476.94, "476.9"},
                 {16, "16.0"},   {0.04, "0.0"}, {-0.01, "0.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(oneDecimal(c.value), c.shown) << c.value;
    }
}

// The full width is the card minus 40 (952 gives 912, 1040 gives 1000), and the first section sits
// at x 20. A half is (full − 16) / 2 (912 gives 448, 1000 gives 492). At 712 the halves take the
// full width and stack; the test name places the switch at 760.
TEST_F(ComputerInfoDialogTest, SectionsStandTwoByTwoFrom760InsideTheMargin) {
    const struct {
        QSize window;
        int card;
        int full;
        int half;
        bool sideBySide;
    } cases[] = {
        {{1000, 800}, 952, 912, 448, true},
        {{800, 700}, 752, 712, 712, false},
        {{1200, 900}, 1040, 1000, 492, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.width());
        ComputerInfoDialog& dialog = open(c.window);
        ASSERT_NE(body("contentBody"), nullptr);
        const QWidget* card = dialog.findChild<QWidget*>("computerInfoCard");
        EXPECT_EQ(card->size(), ComputerInfoDialog::cardSize(c.window));
        EXPECT_EQ(card->width(), c.card);
        const QWidget* system = section("Система");
        const QWidget* network = section("Сеть");
        const QWidget* drivers = section("Проблемы драйверов и устройств");
        const QWidget* storage = section("Накопители и разделы");
        const QWidget* shares = section("Общие папки");
        const QWidget* printers = section("Установленные принтеры");
        EXPECT_EQ(system->x(), 20);
        // These four are the half-width sections. Drivers and storage always span the full width.
        for (const QWidget* half : {system, network, shares, printers}) {
            EXPECT_EQ(half->width(), c.half) << half->accessibleName().toStdString();
        }
        EXPECT_EQ(drivers->width(), c.full);
        EXPECT_EQ(storage->width(), c.full);
        EXPECT_EQ(network->y() == system->y(), c.sideBySide);
        EXPECT_EQ(printers->y() == shares->y(), c.sideBySide);
        // Vertical order: the first pair, then drivers, then storage, then the last pair.
        EXPECT_LT(network->y(), drivers->y());
        EXPECT_LT(drivers->y(), storage->y());
        EXPECT_LT(storage->y(), shares->y());
        // Deleting here lets the next case's open() start from a new dialog and a new collection,
        // and it also stops body() from finding the old content.
        delete dialog_.data();
    }
}

// The parent is a 400x300 page offset inside the window, yet the dialog covers the whole 1000x800
// top-level window. Its card matches cardSize for that window, 952x752.
TEST_F(ComputerInfoDialogTest, APageOpensItOverTheWholeWindow) {
    QWidget window;
    window.resize(1000, 800);
    auto* page = new QWidget(&window);
    page->setGeometry(200, 0, 400, 300);
    window.show();
    ComputerInfoCollector* collector = &collector_;
    dialog_ = new ComputerInfoDialog(
        page,
        [collector](std::shared_ptr<RunStop> stop) {
            return collector->collectComputerInfo(std::move(stop));
        },
        launcher_, environment_, tasks_);
    dialog_->show();
    ASSERT_NE(body("contentBody"), nullptr);
    EXPECT_EQ(dialog_->size(), QSize(1000, 800));
    EXPECT_EQ(dialog_->findChild<QWidget*>("computerInfoCard")->size(), QSize(952, 752));
    EXPECT_TRUE(dialog_->isModal());
    delete dialog_.data();
}

TEST_F(ComputerInfoDialogTest, LoadingThenFailureThenRetry) {
    // A 400 ms delay keeps the loading body shown long enough for its texts and the disabled
    // refresh button to be checked.
    behave({{"delay_ms", 400}});
    ComputerInfoDialog& dialog = open();
    auto* refresh = dialog.findChild<QToolButton*>("refreshButton");
    ASSERT_NE(body("loadingBody"), nullptr);
    EXPECT_EQ(texts(&dialog, "loadingText"), QStringList{"Windows собирает сведения..."});
    EXPECT_FALSE(refresh->isEnabled()) << "collections do not overlap";
    EXPECT_EQ(refresh->toolTip(), "Обновить сведения");
    EXPECT_EQ(dialog.findChild<QToolButton*>("closeButton")->toolTip(), "Закрыть");
    EXPECT_EQ(texts(&dialog, "dialogTitle"), QStringList{"Сведения о компьютере"});
    EXPECT_EQ(texts(&dialog, "dialogSubtitle"),
              QStringList{"Данные отображаются локально и не отправляются в ORVEK."});
    ASSERT_NE(body("contentBody"), nullptr);
    EXPECT_TRUE(refresh->isEnabled());

    // Only the next run fails. The refresh click starts that run.
    behave({{"exit_code", 1}});
    QTest::mouseClick(refresh, Qt::LeftButton);
    QWidget* failure = body("failureBody");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(texts(failure, "errorText"), QStringList{kFailureText});
    EXPECT_EQ(failure->findChild<QLabel*>("errorText")->accessibleName(), kFailureText)
        << "read out as it appears";
    // The content from the first run is hidden rather than shown beside the message.
    EXPECT_TRUE(shown(&dialog, "contentBody").isEmpty())
        << "an earlier description stays hidden behind the message";
    auto* retry = failure->findChild<QAbstractButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Повторить");

    // The retry button sits inside the failure body. With the behaviour removed, retrying prints
    // kComputer again, and the first system value is the computer name.
    behaveNormally();
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_NE(body("contentBody"), nullptr);
    EXPECT_EQ(texts(section("Система"), "detailValue").first(), "BUH-01");
}

TEST_F(ComputerInfoDialogTest, EverySectionHasItsEmptyState) {
    describe(kBareComputer);
    open();
    ASSERT_NE(body("contentBody"), nullptr);
    // Five sections show a one-line empty text. The driver section is not among them because it
    // shows an all-clear block with a check icon instead.
    EXPECT_EQ(texts(dialog_, "emptyStateText"),
              (QStringList{"Активное сетевое подключение не найдено.",
                           "Физические накопители не определены.", "Разделы дисков не найдены.",
                           "Пользовательские общие папки не найдены.",
                           "Установленные принтеры не найдены."}));
    const QWidget* drivers = section("Проблемы драйверов и устройств");
    const QWidget* allClear = drivers->findChild<QWidget*>("driverHealthOk");
    ASSERT_NE(allClear, nullptr);
    EXPECT_TRUE(allClear->findChild<QLabel*>("icon_check_circle"));
    QStringList allClearTexts;
    for (const QLabel* label : allClear->findChildren<QLabel*>()) {
        allClearTexts.append(label->text());
    }
    EXPECT_TRUE(
        allClearTexts.contains("Windows не обнаружила устройств с отсутствующими или "
                               "неисправными драйверами."));
    // The Device Manager button is there even when there are no issues to show.
    auto* deviceManager = drivers->findChild<QAbstractButton*>("deviceManagerButton");
    ASSERT_NE(deviceManager, nullptr);
    EXPECT_EQ(deviceManager->text(), "Открыть Диспетчер устройств");
    // With no disks and no volumes, no divider is drawn between the two lists. The full
    // description has one.
    EXPECT_TRUE(shown(dialog_, "storageDivider").isEmpty());
    // From kBareComputer: the blank operating system " ", the null processor and the empty
    // graphics list each get their own undetermined word, and null memory shows as 0.0 ГБ.
    EXPECT_EQ(texts(section("Система"), "detailValue"),
              (QStringList{"BUH-01", "Не определено", "Не определён", "0.0 ГБ", "Не определена"}))
        << "the record's defaults, and a blank value shown as undetermined";
}

TEST_F(ComputerInfoDialogTest, RowsShowTheDescription) {
    open(QSize(1400, 1000));
    ASSERT_NE(body("contentBody"), nullptr);

    // The graphics adapters are joined by a line break. Memory is appended only when it is not
    // zero: the first adapter has 0 and gets no suffix, while 4 becomes (4.0 ГБ).
    EXPECT_EQ(texts(section("Система"), "detailValue"),
              (QStringList{"BUH-01", "Windows 11 Pro 64-bit", "Intel Core i5-12400", "15.9 ГБ",
                           "Intel UHD 730\nNVIDIA GTX 1650 (4.0 ГБ)"}));
    // Every row but the last carries a divider, so no line is drawn under the last row of a
    // section.
    for (const QWidget* section :
         {section("Система"), section("Сеть"), section("Накопители и разделы"),
          section("Установленные принтеры")}) {
        const QList<QWidget*> list = rows(section);
        for (qsizetype index = 0; index < list.size(); ++index) {
            EXPECT_EQ(list[index]->property("divider").toBool(), index + 1 < list.size())
                << section->accessibleName().toStdString() << " row " << index;
        }
    }

    const QWidget* network = section("Сеть");
    // An empty IP shows a placeholder, but an empty gateway drops its line: there are two IP
    // labels and only one gateway label.
    EXPECT_EQ(texts(network, "networkIp"), (QStringList{"IP: 192.168.1.20", "IP: не определён"}));
    EXPECT_EQ(texts(network, "networkGateway"), QStringList{"Шлюз: 192.168.1.1"});
    // Mode badges use the accent colour whatever the mode.
    EXPECT_EQ(badges(network),
              (std::vector<std::pair<QString, QColor>>{{"DHCP", OrvekTheme::accent},
                                                       {"Статический", OrvekTheme::accent}}));

    const QWidget* storage = section("Накопители и разделы");
    // An empty disk name is replaced by a generic word. The detail joins the type with the size at
    // one decimal.
    EXPECT_EQ(texts(storage, "diskName"), (QStringList{"Samsung SSD 980", "Накопитель"}));
    EXPECT_EQ(texts(storage, "diskDetail"), (QStringList{"SSD · 476.9 ГБ", "HDD · 931.5 ГБ"}));
    EXPECT_NE(storage->findChild<QWidget*>("storageDivider"), nullptr);
    // The label follows the drive after two spaces. An empty or missing label leaves just the
    // drive.
    EXPECT_EQ(texts(storage, "volumeName"), (QStringList{"C:  System", "D:", "E:"}));
    EXPECT_EQ(texts(storage, "volumeUsage").first(),
              "Занято 9.5 ГБ · Свободно 0.5 ГБ · Всего 10.0 ГБ");
    const QList<UsageBar*> bars = storage->findChildren<UsageBar*>();
    ASSERT_EQ(bars.size(), 3);
    const struct {
        double fraction;
        QColor colour;
    } expectedBars[] = {
        {0.95, OrvekTheme::error}, {0.5, OrvekTheme::accent}, {0, OrvekTheme::accent}};
    for (int index = 0; index < 3; ++index) {
        EXPECT_DOUBLE_EQ(bars[index]->fraction(), expectedBars[index].fraction) << index;
        EXPECT_EQ(bars[index]->fillColour(), expectedBars[index].colour) << index;
    }
    // 0.9 itself stays accent, so red starts only above it. Fractions over 1 are clamped to 1.
    EXPECT_EQ(UsageBar(0.9).fillColour(), OrvekTheme::accent) << "red only above 0.9";
    EXPECT_EQ(UsageBar(1.7).fraction(), 1.0);

    const QWidget* shares = section("Общие папки");
    EXPECT_EQ(texts(shares, "shareName"), QStringList{"Обмен"});
    EXPECT_EQ(texts(shares, "sharePath"), QStringList{"D:\\Обмен"});
    EXPECT_EQ(texts(shares, "shareDescription"), QStringList{"Для бухгалтерии"});

    const QWidget* printers = section("Установленные принтеры");
    const QList<QWidget*> printerRows = rows(printers);
    ASSERT_EQ(printerRows.size(), 2);
    // The default printer gets a default badge before its status badge. A ready status is green,
    // while other statuses use the accent colour.
    EXPECT_EQ(badges(printerRows[0]),
              (std::vector<std::pair<QString, QColor>>{{"По умолчанию", OrvekTheme::accent},
                                                       {"Готов", OrvekTheme::success}}));
    EXPECT_EQ(badges(printerRows[1]),
              (std::vector<std::pair<QString, QColor>>{{"Не в сети", OrvekTheme::accent}}));
    // A network printer shows its port and, when shared, its share name. The second printer has
    // neither field and shows only the local word.
    EXPECT_EQ(texts(printers, "printerDetail"),
              (QStringList{"Сетевой · порт IP_192.168.1.50 · общий: HPLJ", "Локальный"}));
}

TEST_F(ComputerInfoDialogTest, DriverProblemRowsMarkHowSeriousTheyAre) {
    open();
    ASSERT_NE(body("contentBody"), nullptr);
    const QList<QWidget*> issues = rows(section("Проблемы драйверов и устройств"));
    ASSERT_EQ(issues.size(), 3);
    using Badges = std::vector<std::pair<QString, QColor>>;
    const struct {
        const char* icon;
        bool severe;
        Badges badges;
        QString problem;
        QString driver;
    } cases[] = {
        {"icon_help_outline",
         true,
         {{"Код 28", OrvekTheme::error}, {"Проблема драйвера", OrvekTheme::error}},
         "Драйверы для устройства не установлены",
         "Сведения об установленном драйвере отсутствуют"},
        {"icon_warning",
         false,
         {{"Код 10", OrvekTheme::accent}, {"Подпись не подтверждена", OrvekTheme::error}},
         "Устройство не может быть запущено",
         "Драйвер: Contoso · версия 1.2"},
        {"icon_warning",
         true,
         {{"Код 43", OrvekTheme::error}},
         "Обнаружена проблема устройства",
         "Сведения об установленном драйвере отсутствуют"},
    };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const auto& c = cases[index];
        EXPECT_NE(issues[index]->findChild<QLabel*>(c.icon), nullptr);
        EXPECT_EQ(issues[index]->property("severe").toBool(), c.severe);
        EXPECT_EQ(badges(issues[index]), c.badges);
        EXPECT_EQ(texts(issues[index], "deviceProblem"), QStringList{c.problem});
        EXPECT_EQ(texts(issues[index], "deviceDriver"), QStringList{c.driver});
    }
    // Kind joins the class and the manufacturer. The device id line appears only when the issue
    // has an id.
    EXPECT_EQ(texts(issues[0], "deviceKind"), QStringList{"Net · Realtek"});
    EXPECT_EQ(texts(issues[0], "deviceId"), QStringList{"PCI\\VEN_10EC"});
    EXPECT_TRUE(texts(issues[1], "deviceId").isEmpty());

    // A code that is not a number reads as 0, and an unlisted code such as 99 is not severe.
    EXPECT_EQ(driverIssueLook(Json::parse(R"({"error_code": "x"})")).code, 0);
    EXPECT_FALSE(driverIssueLook(Json::parse(R"({"error_code": 99})")).severe);
}

TEST_F(ComputerInfoDialogTest, DeviceManagerOpensThroughMmcUnderSystem32) {
    describe(kBareComputer);
    open();
    ASSERT_NE(body("contentBody"), nullptr);
    QTest::mouseClick(dialog_->findChild<QAbstractButton*>("deviceManagerButton"), Qt::LeftButton);
    // The launch may happen after the click returns, so the recorded calls are polled for mmc.exe.
    const auto mmcCalls = [this] {
        std::vector<Json> found;
        for (const Json& call : windows_.calls()) {
            if (call["program"] == "mmc.exe") {
                found.push_back(call);
            }
        }
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mmcCalls().empty(); }, 10000));
    EXPECT_EQ(mmcCalls()[0]["arguments"], Json::array({"devmgmt.msc"}));
    // Opening Device Manager leaves the dialog in place.
    EXPECT_NE(dialog_, nullptr) << "the dialog stays open";
}

// A closed dialog ends the PowerShell run it started, so that opening and
// closing it again does not stack full scans.
TEST_F(ComputerInfoDialogTest, ClosingEndsARunningCollection) {
    // A 30 second delay keeps each run alive past the close. Every run is recorded with its pid,
    // so its process can be checked afterwards.
    behave({{"delay_ms", 30000}});
    const auto collections = [this] {
        std::vector<qint64> found;
        for (const Json& call : windows_.calls()) {
            if (call["program"] == "powershell.exe") {
                found.push_back(call["pid"].get<qint64>());
            }
        }
        return found;
    };
    for (const bool besideTheCard : {false, true}) {
        SCOPED_TRACE(besideTheCard ? "a click beside the card" : "the close button");
        const std::size_t before = collections().size();
        open();
        ASSERT_NE(body("loadingBody"), nullptr) << "every opening collects anew";
        // Exactly one new run per opening, whose pid is the last one recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return collections().size() == before + 1; }, 10000));
        const qint64 run = collections().back();
        if (besideTheCard) {
            // (5, 5) in dialog coordinates lies beside the 1040x780 card on the 1200x900 dialog,
            // so this tests closing by a click outside it.
            QTest::mouseClick(dialog_, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            QTest::mouseClick(dialog_->findChild<QToolButton*>("closeButton"), Qt::LeftButton);
        }
        // Closing deletes the dialog, not just hides it, so the QPointer turns null.
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_.isNull(); }, 2000))
            << "deleted on close";
        EXPECT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000));
        // The process with the recorded pid must also be gone, not just the task that waited on
        // it.
        EXPECT_TRUE(
            QTest::qWaitFor([run] { return !test::StandInWindows::processExists(run); }, 5000));
    }
}

TEST_F(ComputerInfoDialogTest, ALargeDescriptionShowsItsSectionsFirstAndEveryRowInTheEnd) {
    describe(largeComputer());
    open();
    // -1 marks "not seen yet". The counts are taken once, at the moment the content body is added.
    int sectionsAtFirst = -1;
    qsizetype rowsAtFirst = -1;
    const BodyWatch watch(
        dialog_->findChild<QWidget*>("computerInfoCard"),
        [this, &sectionsAtFirst, &rowsAtFirst](const QString& body) {
            if (body == u"contentBody" && sectionsAtFirst < 0) {
                // Taken before the loop turns again: all 6 sections exist, but only the system
                // section's 5 rows.
                sectionsAtFirst = static_cast<int>(shown(dialog_, "computerInfoSection").size());
                rowsAtFirst = rows(dialog_).size();
            }
        });
    // What a turn of the event loop finds: the rows grow between turns.
    std::set<qsizetype> rowCountsSeen;
    QTimer turns;
    // A zero-interval timer fires once per event-loop turn. The distinct row counts it records
    // show how many turns added rows.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (dialog_) {
            rowCountsSeen.insert(rows(dialog_).size());
        }
    });
    turns.start();
    QSignalSpy built(dialog_.data(), &ComputerInfoDialog::sectionsBuilt);
    ASSERT_NE(body("contentBody"), nullptr);
    turns.stop();

    EXPECT_EQ(sectionsAtFirst, 6);
    EXPECT_EQ(rowsAtFirst, 5) << "only the system section's rows come at once";
    EXPECT_GE(rowCountsSeen.size(), 4u) << "rows are added over several turns";
    // Emitted exactly once, after the last row, and building has ended by then.
    EXPECT_EQ(built.count(), 1);
    EXPECT_FALSE(dialog_->isBuilding());

    const struct {
        const char* section;
        const char* name;
        QStringList ends;
        int count;
    } lists[] = {
        {"Проблемы драйверов и устройств", "deviceName", {"Устройство 0", "Устройство 79"}, 80},
        {"Накопители и разделы", "volumeName", {"V0:", "V29:"}, 30},
        {"Установленные принтеры", "printerName", {"Принтер 0", "Принтер 79"}, 80},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.section);
        const QWidget* shown = section(QString::fromUtf8(list.section));
        const QStringList names = texts(shown, list.name);
        ASSERT_EQ(names.size(), list.count);
        EXPECT_EQ((QStringList{names.first(), names.last()}), list.ends) << "in order";
        const QList<QWidget*> listed = rows(shown);
        for (qsizetype index = 0; index < listed.size(); ++index) {
            EXPECT_EQ(listed[index]->property("divider").toBool(), index + 1 < listed.size())
                << index;
        }
    }
    const QWidget* printers = section("Установленные принтеры");
    // 80 printer rows need more than 2400 px, so the section's height followed the rows added
    // after it first appeared.
    EXPECT_GT(printers->height(), 80 * 30) << "the section grew to hold every row";
}

TEST_F(ComputerInfoDialogTest, KeysScrollTheDescriptionFromTheButtonsAndEscapeCloses) {
    describe(largeComputer());
    open();
    ASSERT_NE(body("contentBody"), nullptr);
    auto* area = dialog_->findChild<QScrollArea*>("sectionsArea");
    ASSERT_NE(area, nullptr);
    // The scroll area is never a Tab stop, but keys pressed on the buttons still scroll it.
    EXPECT_FALSE(area->focusPolicy() & Qt::TabFocus) << "no Tab stop without a name";
    auto* close = dialog_->findChild<QAbstractButton*>("closeButton");
    // Focus stays on the close button, and every key below is sent there.
    close->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = area->verticalScrollBar();

    const struct {
        Qt::Key key;
        bool down;
    } keys[] = {{Qt::Key_PageDown, true},
                {Qt::Key_End, true},
                {Qt::Key_PageUp, false},
                {Qt::Key_Home, false}};
    // Each key moves the bar strictly one way: PageDown and End go down, PageUp and Home go up,
    // and Home ends at 0.
    for (const auto& key : keys) {
        const int before = bar->value();
        QTest::keyClick(close, key.key);
        EXPECT_EQ(bar->value() > before, key.down) << key.key;
        EXPECT_EQ(bar->value() < before, !key.down) << key.key;
    }
    EXPECT_EQ(bar->value(), 0);

    QTest::keyClick(close, Qt::Key_Escape);
    // Escape either deletes the dialog or hides it; both count as closed.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog_ || !dialog_->isVisible(); }));
}

TEST_F(ComputerInfoDialogTest, ClosingOrRefreshingWhileRowsAreAddedIsSafe) {
    describe(largeComputer());
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "refresh");
        open();
        // One turn after the sections appear, rows are still being added.
        bool wasBuilding = false;
        int contentBodies = 0;
        const BodyWatch watch(
            dialog_->findChild<QWidget*>("computerInfoCard"), [&](const QString& body) {
                // Non-content bodies leave the counter alone. Only the first content body
                // schedules the click; the refresh's second content body is just counted.
                if (body != u"contentBody" || ++contentBodies > 1) {
                    return;
                }
                // With dialog_ as context, this runs on the next turn, after the first batch of
                // rows, and is dropped if the dialog is gone by then.
                QTimer::singleShot(0, dialog_, [&, close] {
                    // True only when rows exist and building has not ended, which proves the click
                    // lands mid-build.
                    wasBuilding = dialog_->isBuilding() && !rows(dialog_).isEmpty();
                    QTest::mouseClick(
                        dialog_->findChild<QToolButton*>(close ? "closeButton" : "refreshButton"),
                        Qt::LeftButton);
                });
            });
        if (close) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_.isNull(); }, 20000));
            // The dialog's work has ended; a batch left behind would run in
            // the turn after.
            ASSERT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000));
            // One more turn, so that a batch scheduled before deletion would run now, while the
            // test is still watching.
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return contentBodies == 2; }, 20000));
            ASSERT_NE(body("contentBody"), nullptr);
            // Exactly 80 printers, so no rows left over from the first build were added to the new
            // description.
            EXPECT_EQ(texts(section("Установленные принтеры"), "printerName").size(), 80)
                << "the rows of the new description alone";
            delete dialog_.data();
        }
        EXPECT_TRUE(wasBuilding);
    }
}

TEST_F(ComputerInfoDialogTest, TextsFromWindowsAreShownAsTheyStand) {
    const test::MarkupProbe probe;
    Json computer = kComputer;
    // The probe text goes into the computer name, a printer name, a device name and a share path.
    computer["computer_name"] = probe.text().toStdString();
    computer["printers"][0]["name"] = probe.text().toStdString();
    computer["driver_issues"][0]["name"] = probe.text().toStdString();
    computer["shares"][0]["path"] = probe.text().toStdString();
    describe(computer);
    open();
    ASSERT_NE(body("contentBody"), nullptr);
    // No image drawn on the card means markup in these texts was not interpreted.
    EXPECT_FALSE(
        test::MarkupProbe::imageDrawnOn(*dialog_->findChild<QWidget*>("computerInfoCard")));
    int tips = 0;
    // Every label, hidden ones included, must be plain text.
    for (QLabel* label : dialog_->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    for (QLabel* label : shown<QLabel>(dialog_)) {
        // Only labels that show the probe text and carry a tool tip, since the tip holds the whole
        // text of a line that may be cut.
        if (label->text() != probe.text() || label->toolTip().isEmpty()) {
            continue;
        }
        // The whole name, in the tool tip of a line that may be cut.
        ++tips;
        // A tool tip can only show for a visible label.
        ASSERT_TRUE(QTest::qWaitFor([label] { return label->isVisible(); }, 5000));
        QLabel* tip = test::shownToolTip(*label);
        ASSERT_NE(tip, nullptr);
        // The tip speaks the probe text exactly and draws no image either.
        EXPECT_EQ(test::spokenText(tip), probe.text());
        EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*tip));
    }
    // At least one label was checked, so the loop above did not pass empty.
    EXPECT_GT(tips, 0);
}

}  // namespace
}  // namespace orvek
