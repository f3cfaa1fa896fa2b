/*
 * Drives the scan window, fServer, against a fake link, a prompter with queued answers and
 * temporary data and program folders. The tests check its controls and options, the printer
 * strings each button sends, how buttons hold off while a job or a printout runs, and how failures
 * become three lines in the event list instead of escaping. Converted sides are checked as they
 * are sized, drawn, stepped through and refused. The Print Image tests follow the strings band by
 * band, running queued events between them, to check the busy state and what Clear Printer, a
 * failing write and other buttons do mid-print.
 */
#include "bmp_builder.h"
#include "imaging/grey_bitmap.h"
#include "imaging/ui/fserver.h"
#include "link/link_error.h"
#include "shell/window_units.h"
#include "support/link_rig.h"
#include "tiff_builder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <utility>

namespace zel::imaging {
namespace {

using zel::testing::LinkRig;
using Writes = std::vector<Bytes>;

// The window is held in a QPointer so the Exit test can see it delete itself; deleting through
// data() then deletes nothing if it is already gone.
class ScanWindow : public ::testing::Test
{
protected:
    ScanWindow()
    {
        // The last context member is asked whether another job is running; it reads jobRunning at
        // each call, so tests can set the flag after construction.
        window = new fServer(FServerContext{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                                            temporary.path() / "program", [this] { return jobRunning; }});
    }
    ~ScanWindow() override { delete window.data(); }

    template <typename T = QWidget> T *control(const char *name) const
    {
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    QStringList statusLines() const
    {
        QStringList lines;
        auto *list = control<QListWidget>("lstEvents");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    QImage shownPicture() const { return control<QLabel>("Image1")->pixmap().toImage(); }

    // Converts a scan of the given pages and shows it as the scan does.
    ConversionResult scan(std::vector<testing::TiffPage> pages)
    {
        testing::TiffBuilder builder;
        for (auto &page : pages)
            builder.page(std::move(page));
        StatusLines status;
        // Conversion writes the sides into the window's folder; its status lines are dropped, and
        // shownAfter turns the result into what the window shows.
        const ConversionResult result = convertScan(builder.build(), window->imageFolder(), status);
        window->showScan(shownAfter(result));
        return result;
    }

    zel::test::TempFolder temporary;
    LinkRig rig{CommMode::Ethernet};
    bool jobRunning = false;
    QPointer<fServer> window;
};

TEST_F(ScanWindow, HasEveryControlOfTheWindow)
{
    struct Control
    {
        const char *name;
        const char *className;
        QString text;
        bool visible;
        bool enabled;
    };
    // Names, class names and texts are checked exactly as the window defines them, odd spellings
    // included; && in a button text is Qt's escape for one ampersand.
    const Control controls[] = {
        {"lblTitle", "QLabel", "Imaging Demo", true, true},
        {"Image1", "QLabel", "", true, true},
        {"lblMicxr", "QLabel", "MICR", true, true},
        {"txtMicr", "QLineEdit", "", true, true},
        {"lblStatus", "QLabel", "Transmission\\Display Status", true, true},
        {"lstEvents", "QListWidget", "", true, true},
        {"fraScanTyype", "QGroupBox", "Scan From", true, true},
        {"optFront", "QRadioButton", "Front", true, true},
        {"optSlip", "QRadioButton", "Slip Table", true, true},
        {"optEither", "QRadioButton", "Either", false, true},
        {"fraDisplay", "QGroupBox", "Retrieve", true, true},
        {"optGetFace", "QRadioButton", "Face", true, true},
        {"optGetBack", "QRadioButton", "Back", true, true},
        {"optGetBoth", "QRadioButton", "Both", true, true},
        {"btnScanAndDisplay", "QPushButton", "Scan && Display", true, true},
        {"btnClearJam", "QPushButton", "Clear Printer", true, true},
        {"cmdEject", "QPushButton", "Eject", true, true},
        {"cmdReset", "QPushButton", "Reset Printer", true, true},
        {"cboHeight", "QComboBox", "576", true, true},
        {"btnIHeight", "QPushButton", "Set Image Height", true, true},
        {"cmdDisplayImage", "QPushButton", "Other Side", true, false},
        {"cmdPrintScan", "QPushButton", "Print Image", true, true},
        {"CancelServer", "QPushButton", "Exit", true, true},
        {"cmdSaveImage", "QPushButton", "Save Scan", false, false},
        {"btnTIFF", "QPushButton", "TIFF Form", false, true},
        {"cmdSaveBmp", "QPushButton", "Save Image", true, true},
        {"cmdScanSetReset", "QPushButton", "Reset Scan Settings", false, false},
        {"Command1", "QPushButton", "Command1", false, true},
    };
    // The window is shown first, because every widget of a window that was never shown reports
    // isVisible as false.
    window->show();
    for (const Control &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *widget = control(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.className);
        EXPECT_EQ(widget->isVisible(), c.visible);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        QString text;
        // Radio buttons and push buttons are both QAbstractButton, so the first cast covers every
        // button.
        if (auto *b = qobject_cast<QAbstractButton *>(widget))
            text = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(widget))
            text = g->title();
        else if (auto *l = qobject_cast<QLabel *>(widget))
            text = l->text();
        else if (auto *e = qobject_cast<QLineEdit *>(widget))
            text = e->text();
        else if (auto *box = qobject_cast<QComboBox *>(widget))
            text = box->currentText();
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(window->windowTitle(), "Scan and Display Image");
    EXPECT_EQ(window->size(), QSize(741, 552));
    auto *heights = control<QComboBox>("cboHeight");
    ASSERT_EQ(heights->count(), 3);
    EXPECT_EQ(heights->itemText(0), "576");
    EXPECT_EQ(heights->itemText(1), "500");
    EXPECT_EQ(heights->itemText(2), "424");
    EXPECT_TRUE(control<QRadioButton>("optSlip")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("optGetFace")->isChecked());
    EXPECT_EQ(window->scanSource(), ScanSource::SlipTable);
    EXPECT_EQ(window->scanSides(), ScanSides::Face);
    // Building and checking the window sends no printer string.
    EXPECT_TRUE(rig.tcp.writes.empty());
}

TEST_F(ScanWindow, OptionsGiveSourceAndSides)
{
    control<QRadioButton>("optFront")->click();
    control<QRadioButton>("optGetBoth")->click();
    EXPECT_EQ(window->scanSource(), ScanSource::Front);
    EXPECT_EQ(window->scanSides(), ScanSides::Both);
    control<QRadioButton>("optGetBack")->click();
    EXPECT_EQ(window->scanSides(), ScanSides::Back);
}

TEST_F(ScanWindow, EjectAndResetSendTheirCommandAndClearTheList)
{
    // Each of the two buttons empties the event list as well as sending its string.
    window->add("old line");
    click("cmdEject");
    EXPECT_EQ(rig.tcp.writes, Writes{zel::hex("1D BA 01")});
    EXPECT_TRUE(statusLines().isEmpty());

    window->add("old line");
    click("cmdReset");
    EXPECT_EQ(rig.tcp.writes, (Writes{zel::hex("1D BA 01"), zel::hex("1D FF")}));
    EXPECT_TRUE(statusLines().isEmpty());
}

TEST_F(ScanWindow, SetImageHeightSendsOneStringForAValidHeight)
{
    struct Case
    {
        QString text;
        const char *expected; // "" sends nothing
    };
    // Each string is 1F 06 95, then the height low byte first, then 1D FF, Reset's string: 576 =
    // 0x0240 gives 40 02, 500 = 0x01F4 gives F4 01 and 424 = 0x01A8 gives A8 01. The accepted and
    // refused texts match the rules of imageHeightFromText.
    const Case cases[] = {
        {"576", "1F 06 95 40 02 1D FF"},
        {"500", "1F 06 95 F4 01 1D FF"},
        {"424", "1F 06 95 A8 01 1D FF"},
        {"500px", "1F 06 95 F4 01 1D FF"},
        {" 5 00", "1F 06 95 F4 01 1D FF"},
        {"65535", "1F 06 95 FF FF 1D FF"},
        {"abc", ""},
        {"", ""},
        {"0", ""},
        {"-5", ""},
        {"65536", ""},
        {"99999999999999", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Writes and the list accumulate, so each case starts with both empty.
        rig.tcp.writes.clear();
        window->clearStatus();
        control<QComboBox>("cboHeight")->setCurrentText(c.text);
        click("btnIHeight");
        if (*c.expected) {
            EXPECT_EQ(rig.tcp.writes, Writes{zel::hex(c.expected)});
            EXPECT_TRUE(statusLines().isEmpty());
        } else {
            EXPECT_TRUE(rig.tcp.writes.empty());
            EXPECT_EQ(statusLines(), QStringList{"Invalid image height"});
        }
    }
}

TEST_F(ScanWindow, ClearPrinterRecoversAndEnablesTheScanButtons)
{
    // The spies count the two signals; Clear Printer must emit each of them once.
    QSignalSpy mainButton(window.data(), &fServer::enableScanDisplayImage);
    QSignalSpy server(window.data(), &fServer::closeImageServer);
    // The scan button is disabled first, so the test can see Clear Printer enable it.
    control<QPushButton>("btnScanAndDisplay")->setEnabled(false);
    click("btnClearJam");
    // The output is purged before anything else, then the two recovery strings go in this order.
    EXPECT_EQ(rig.tcp.calls.front(), "PurgeOutComm");
    EXPECT_EQ(rig.tcp.writes, (Writes{zel::hex("10 05 02"), zel::hex("10 05 03")}));
    EXPECT_TRUE(control<QPushButton>("btnScanAndDisplay")->isEnabled());
    EXPECT_EQ(mainButton.count(), 1);
    EXPECT_EQ(server.count(), 1);
}

TEST_F(ScanWindow, LinkFailureIsListedNotThrown)
{
    // Every transmit fails with an I/O error.
    rig.tcp.failTransmit = true;
    click("cmdEject");
    const QStringList lines = statusLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Internal Error");
    EXPECT_EQ(lines[1], "Eject In fServer");
    // A link failure gives the three-line pattern: a heading, the button's routine in fServer,
    // then the numbered error.
    EXPECT_TRUE(lines[2].startsWith("Error:  57, Device I/O error")) << lines[2].toStdString();

    window->clearStatus();
    control<QPushButton>("btnScanAndDisplay")->setEnabled(false);
    click("btnClearJam");
    // value() gives an empty string instead of failing when there are fewer than two lines.
    EXPECT_EQ(statusLines().value(1), "Clear Printer In fServer");
    EXPECT_TRUE(control<QPushButton>("btnScanAndDisplay")->isEnabled())
        << "the recovery still frees the scan";
}

TEST_F(ScanWindow, AnyOtherFailureOfAButtonIsListedNotThrown)
{
    // A USB port that is not open answers a write with its own error.
    rig.tcp.beforeTransmit = [](const Bytes &) {
        throw CommError(CommError::PortNotOpen, "Port is not open");
    };
    click("cmdEject");
    const QStringList lines = statusLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "Eject In fServer");
    // The thrown error's own text is kept in brackets after the generic description of error 51.
    EXPECT_EQ(lines[2], "Error:  51, Internal error (Port is not open)");
}

TEST_F(ScanWindow, SideImageIsSizedByTheDisplayRuleAndOtherSideCycles)
{
    // Side 1 dark, side 2 light, so the picture shown tells them apart.
    const ConversionResult result = scan({{1104, 576, std::string(1104 * 576, char(10)), {}, {}},
                                          {1104, 576, std::string(1104 * 576, char(240)), {}, {}}});
    ASSERT_EQ(result.sideCount, 2);
    // 9.2 x 1104 = 10156.8 twips (677 px), 8 x 576 = 4608 (307 px); left (11115 - 10156.8 = 958) / 2 = 479
    // (32 px).
    const QRect box = control<QLabel>("Image1")->geometry();
    EXPECT_EQ(box.left(), 32);
    EXPECT_EQ(box.width(), 677);
    EXPECT_EQ(box.height(), 307);
    EXPECT_EQ(window->shownScan().sImageFile, "temp 1.bmp");
    EXPECT_EQ(qGray(shownPicture().pixel(5, 5)), 10);

    // Other Side starts disabled, so it is enabled by hand to step through the sides.
    window->findChild<QPushButton *>("cmdDisplayImage")->setEnabled(true);
    // The clicks go 1 → 2 → 1 → 2; the grey at (5, 5), 240 or 10, tells which side is drawn.
    const int expectedGrey[] = {240, 10, 240};
    const int expectedSide[] = {2, 1, 2};
    for (int i = 0; i < 3; ++i) {
        click("cmdDisplayImage");
        EXPECT_EQ(window->shownScan().lSideIndex, expectedSide[i]);
        EXPECT_EQ(window->shownScan().sImageFile, sideImageFileName(expectedSide[i]));
        EXPECT_EQ(qGray(shownPicture().pixel(5, 5)), expectedGrey[i]);
    }
    EXPECT_TRUE(statusLines().isEmpty());
}

TEST_F(ScanWindow, PictureOfARescanIsTheNewOne)
{
    // The second scan writes a file of the same name, and its picture must be read anew instead of
    // being kept from the first.
    scan({{24, 8, std::string(24 * 8, char(10)), {}, {}}});
    EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 10);
    scan({{24, 8, std::string(24 * 8, char(200)), {}, {}}});
    EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 200);
}

TEST_F(ScanWindow, SideFileThatCannotBeShownIsListedByItsCauseAndTheBlankShown)
{
    std::string huge = zel::test::BmpBuilder(8, 4, 8).bytes();
    // Offsets 18 and 22 of a bitmap hold its width and height; 10000 × 10000 is far over the 32 Mi
    // pixels the window shows.
    zel::test::patch32(huge, 18, 10000);
    zel::test::patch32(huge, 22, 10000);
    // The palette would then start 1 GiB into a file of a few hundred bytes.
    std::string longHeader = zel::test::BmpBuilder(8, 4, 8).bytes();
    // Offset 14 holds the size of the info header.
    zel::test::patch32(longHeader, 14, 1u << 30);
    struct Case
    {
        const char *name;
        std::optional<std::string> file; // none: missing
        std::string error;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "Error:  53, File not found (temp 2.bmp)"},
        {"too large to show", huge,
         "Error:  7, Out of memory (temp 2.bmp of 10000 x 10000 pixels is too large to show)"},
        {"no picture", std::string("BM not a bitmap"), "Error:  481, Invalid picture (temp 2.bmp: "},
        {"header of 1 GiB", longHeader, "Error:  481, Invalid picture (temp 2.bmp: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->clearStatus();
        // Two sides, so a next side exists; side 2's file is then replaced or removed.
        scan(
            {{24, 8, std::string(24 * 8, char(10)), {}, {}}, {24, 8, std::string(24 * 8, char(10)), {}, {}}});
        if (c.file)
            zel::test::writeFile(window->imageFolder().sideImageFile(2), *c.file);
        else
            std::filesystem::remove(window->imageFolder().sideImageFile(2));
        click("cmdDisplayImage"); // disabled: nothing happens
        EXPECT_EQ(window->shownScan().lSideIndex, 1);
        // Called directly, since the button does nothing while it is disabled.
        window->ShowNextSide();
        const QStringList lines = statusLines();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "Internal Error");
        EXPECT_EQ(lines[1], "ShowNextSide In fServer");
        // Only the start of the message is fixed; the reader's own reason may follow it.
        EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(c.error))) << lines[2].toStdString();
        // There is no blank picture in this program folder, so the white picture used in its place
        // is shown.
        EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 255);
    }
}

TEST_F(ScanWindow, ASideTooLargeToShowIsListedAsSuchAndTheBoxStaysInItsPlace)
{
    scan({{1104, 576, std::string(1104 * 576, char(10)), {}, {}}});
    const QRect box = control<QLabel>("Image1")->geometry();
    // Another reader limit set in the program, which the window's own replaces.
    QImageReader::setAllocationLimit(16);
    struct Case
    {
        std::uint32_t length;
        bool shown;
    };
    // 32 Mi pixels are the most the window shows; one row more is too large.
    for (const Case c : {Case{4097, false}, Case{4096, true}}) {
        SCOPED_TRACE(c.length);
        window->clearStatus();
        // The prefix is followed by 8192 × length grey pixels of value 200.
        std::string bitmap = greyBitmapPrefix(8192, c.length);
        bitmap.append(std::size_t(8192) * c.length, char(200));
        zel::test::writeFile(window->imageFolder().sideImageFile(1), bitmap);
        // Frees the copy of about 32 MiB before the window reads the file.
        bitmap = std::string();
        window->showScan(ShownScan{1, 1, "temp 1.bmp", 8192, c.length});
        if (c.shown) {
            EXPECT_TRUE(statusLines().isEmpty()) << statusLines().join("|").toStdString();
            // At 9.2 twips a column the box is 75366.4 twips wide.
            EXPECT_EQ(control<QLabel>("Image1")->width(), twipsToPixels(9.2 * 8192));
            EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 200);
        } else {
            EXPECT_EQ(statusLines(),
                      (QStringList{"Internal Error", "ProcessTIFFFile In fServer",
                                   "Error:  7, Out of memory (temp 1.bmp of 8192 x 4097 pixels is "
                                   "too large to show)"}));
            // A refused side leaves the box where it was and shows the blank.
            EXPECT_EQ(control<QLabel>("Image1")->geometry(), box);
            EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 255);
        }
    }
}

TEST_F(ScanWindow, PrintImageSendsTheSideShownAsBitImageBands)
{
    // The scan's bottom row is black in columns 0 to 7: it is the side file's
    // stored row 0, the first printed column.
    std::string pixels(24 * 8, char(255));
    pixels.replace(7 * 24, 8, 8, '\0');
    scan({{24, 8, pixels, {}, {}}});
    click("cmdPrintScan");
    // ESC * mode 33 (1B 2A 21) with 08 00 gives 8 columns of three bytes, 24 dots each; each
    // column is one stored row of the 24-pixel-wide side, and FF is the 8 black pixels of stored
    // row 0.
    EXPECT_EQ(
        rig.tcp.written(),
        zel::hex(
            "1B 40  1B 63 30 02"
            "1B 2A 21 08 00  FF 00 00  00 00 00  00 00 00  00 00 00  00 00 00  00 00 00  00 00 00  00 00 00"
            "0C  1D 56 42 40 0C"));
    EXPECT_EQ(rig.tcp.writes.size(), 4u) << "one write a string: initialise, station, band, cut";
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST_F(ScanWindow, PrintImageLetsEventsRunBetweenItsStringsAndHoldsTheBusyState)
{
    delete window.data();
    // The fake busy pointer records whether the window holds the busy state.
    zel::testing::FakeBusyPointer busy;
    // The job check here reports busy exactly while the window holds the busy state.
    FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                           temporary.path() / "program", [&] { return busy.busy(); }};
    context.busy = &busy;
    window = new fServer(context);
    // A side file of more than a megabyte: it is read in two pieces.
    scan({{48, 22000, std::string(48 * 22000, '\0'), {}, {}}});

    // Events queued before the click run while the file is read; events
    // queued with each string run before the next one goes; a second Print
    // Image and Scan && Display clicked meanwhile do nothing.
    std::optional<std::size_t> writesWhileReading;
    // Queued before the click, so it runs while the file is read, before any string goes.
    rig.clock.after(Milliseconds{0}, [&] { writesWhileReading = rig.tcp.writes.size(); });
    using Seen = std::pair<std::size_t, bool>; // strings sent, busy state held
    std::vector<Seen> seen;
    // Each string queues an event that runs once the string has been sent, so writes.size() then
    // includes it.
    rig.tcp.beforeTransmit = [&](const Bytes &) {
        rig.clock.after(Milliseconds{0}, [&] {
            seen.push_back({rig.tcp.writes.size(), busy.busy()});
            // The first such event clicks the two buttons; neither may add a string.
            if (seen.size() == 1) {
                click("cmdPrintScan");
                click("btnScanAndDisplay");
            }
        });
    };
    click("cmdPrintScan");
    EXPECT_EQ(writesWhileReading, 0u);
    // Five strings: initialise, station, two bands for 48 pixels a row at 24 dots a band, and the
    // cut; every event saw the busy state held.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, true}, {2, true}, {3, true}, {4, true}, {5, true}}));
    EXPECT_EQ(rig.tcp.writes.size(), 5u);
    EXPECT_EQ(rig.tcp.writes.front(), zel::hex("1B 40"));
    EXPECT_EQ(rig.tcp.writes.back(), zel::hex("1D 56 42 40 0C"));
    // The busy state is released once the cut has gone.
    EXPECT_FALSE(busy.busy());
    EXPECT_TRUE(statusLines().isEmpty()) << statusLines().join("|").toStdString();
}

// A side of four bands: the strings Print Image sends for it are
// initialise, station, four bands, feed and cut. Its file of more than a
// megabyte is read in two pieces, with events between them.
class PrintImageOfFourBands : public ScanWindow
{
protected:
    static constexpr std::size_t strings = 7;
    // Each band's column count, sent low byte first as F8 2A.
    static constexpr std::uint32_t rows = 11000; // 2A F8

    void makeWindow(bool withBusyState)
    {
        delete window.data();
        FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                               temporary.path() / "program", [this] { return jobRunning || busy.busy(); }};
        // Without a busy state the context carries no busy pointer, and the buttons clicked
        // mid-print must still send nothing.
        if (withBusyState)
            context.busy = &busy;
        window = new fServer(context);
        // 96 pixels a row make four bands of 24 dots; the file is 96 × 11000 = 1056000 bytes, read
        // in two pieces.
        scan({{96, rows, std::string(96 * rows, '\0'), {}, {}}});
    }
    // Runs `step` in the events that run after the string with this number
    // is sent; 0: in those that run while the side file is read.
    void afterString(std::size_t number, std::function<void()> step)
    {
        if (number == 0)
            rig.clock.after(Milliseconds{0}, step);
        rig.tcp.beforeTransmit = [this, number, step](const Bytes &) {
            // writes.size() counts the strings already sent, so this string is number size + 1;
            // the queued event runs once it has gone.
            if (rig.tcp.writes.size() + 1 == number)
                rig.clock.after(Milliseconds{0}, step);
        };
    }
    static bool isBand(const Bytes &string)
    {
        // A band is 1B 2A 21, the column count, three bytes a column and a closing 0C: 5 + 33000 +
        // 1 = 33006 bytes.
        return string.size() == 5 + 3 * rows + 1 && string.substr(0, 5) == zel::hex("1B 2A 21 F8 2A") &&
               string.back() == '\x0C';
    }
    // The strings sent are the first `count` of the document's.
    static void expectDocumentStart(const Writes &writes, std::size_t count)
    {
        ASSERT_EQ(writes.size(), count);
        // Index 0 initialises, 1 selects the station, 2 to 5 are the bands and 6 is the cut.
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            if (i == 0)
                EXPECT_EQ(writes[i], zel::hex("1B 40"));
            else if (i == 1)
                EXPECT_EQ(writes[i], zel::hex("1B 63 30 02"));
            else if (i + 1 < strings)
                EXPECT_TRUE(isBand(writes[i]));
            else
                EXPECT_EQ(writes[i], zel::hex("1D 56 42 40 0C"));
        }
    }

    zel::testing::FakeBusyPointer busy;
};

TEST_F(PrintImageOfFourBands, ResetEjectAndImageHeightSendNothingBetweenItsBands)
{
    for (const bool withBusyState : {true, false}) {
        makeWindow(withBusyState);
        for (const char *button : {"cmdReset", "cmdEject", "btnIHeight"}) {
            SCOPED_TRACE(std::string(button) + (withBusyState ? ", busy state held" : ", no busy state"));
            window->clearStatus();
            // A new fake clears the writes and the hook left by the previous case, and it keeps
            // the rig's clock.
            rig.tcp = zel::testing::FakeTransport(&rig.clock);
            window->add("old line");
            // String 3 is the first band, so the button is clicked mid-print.
            afterString(3, [&] { click(button); });
            click("cmdPrintScan");
            // Despite the mid-print click, all seven strings go and nothing else does.
            expectDocumentStart(rig.tcp.writes, strings);
            EXPECT_EQ(statusLines(), QStringList{"old line"}) << "the list is not cleared either";

            // Once the picture is printed, the button sends again.
            rig.tcp = zel::testing::FakeTransport(&rig.clock);
            click(button);
            EXPECT_EQ(rig.tcp.writes.size(), 1u);
        }
    }
}

TEST_F(PrintImageOfFourBands, ClearPrinterStopsItWithNothingAfterItsRequests)
{
    // While the file is read, after the station select, after the first
    // band, after the last band.
    makeWindow(true);
    for (const std::size_t stopAfter : {std::size_t(0), std::size_t(2), std::size_t(3), strings - 1}) {
        SCOPED_TRACE(stopAfter);
        rig.tcp = zel::testing::FakeTransport(&rig.clock);
        afterString(stopAfter, [&] { click("btnClearJam"); });
        click("cmdPrintScan");
        // The strings sent before the click, then the two recovery strings, and nothing after
        // them.
        ASSERT_EQ(rig.tcp.writes.size(), stopAfter + 2);
        expectDocumentStart(Writes(rig.tcp.writes.begin(), rig.tcp.writes.begin() + long(stopAfter)),
                            stopAfter);
        EXPECT_EQ(Writes(rig.tcp.writes.end() - 2, rig.tcp.writes.end()),
                  (Writes{zel::hex("10 05 02"), zel::hex("10 05 03")}));
        EXPECT_EQ(rig.tcp.callCount("PurgeOutComm"), 1);
        // Clear Printer also releases the busy state.
        EXPECT_FALSE(busy.busy());

        // The next Print Image prints the whole picture.
        rig.tcp = zel::testing::FakeTransport(&rig.clock);
        click("cmdPrintScan");
        expectDocumentStart(rig.tcp.writes, strings);
    }
}

TEST_F(PrintImageOfFourBands, AStringThatFailsEndsIt)
{
    makeWindow(true);
    // The second band is refused once; the link would take the strings after it.
    bool refused = false;
    rig.tcp.beforeTransmit = [&](const Bytes &) {
        // std::exchange returns false once and leaves true behind, so only the first try of string
        // 4, the second band, is refused.
        if (rig.tcp.writes.size() == 3 && !std::exchange(refused, true))
            throw LinkError("write refused");
    };
    click("cmdPrintScan");
    // The three strings before the refused band, and none after it.
    expectDocumentStart(rig.tcp.writes, 3);
    const QStringList lines = statusLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "Print Image In fServer");
    // A failed string releases the busy state too.
    EXPECT_FALSE(busy.busy());
}

TEST_F(ScanWindow, ASideIsShownAtTheSizeOfItsBoxTheRightWayUp)
{
    // Quadrants of the picture as seen: top left, top right, bottom left, bottom right.
    const int greys[] = {10, 60, 120, 240};
    auto quadrant = [&](std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
        // Picks the grey of the quadrant that holds (x, y) in a picture of the given size.
        return greys[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
    };
    // A side file as the conversion writes it.
    auto sideFile = [&](std::uint32_t width, std::uint32_t height) {
        std::string pixels(std::size_t(width) * height, '\0');
        // x takes 0 and then width / 2, so each row gets its left half and its right half.
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; x += width / 2)
                pixels.replace(std::size_t(y) * width + x, width / 2, width / 2,
                               char(quadrant(x, y, width, height)));
        return greyBitmap(pixels, width, height, RowOrder::Upright);
    };
    // A bitmap of another writer: rows padded to four bytes, an inverted
    // palette, and rows stored bottom-up or (a negative height) top-down.
    auto otherBitmap = [&](bool topDown) {
        const std::uint32_t width = 50, height = 16;
        zel::test::BmpBuilder builder(width, height, 8);
        // Palette entry i is grey 255 - i and each pixel stores index 255 - grey, so the greys
        // shown equal quadrant's greys.
        for (unsigned i = 0; i < 256; ++i)
            builder.entry(i, {std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i)});
        // A bottom-up file stores the picture's last row first, so stored row r is picture row
        // height - 1 - r.
        for (std::uint32_t row = 0; row < height; ++row)
            for (std::uint32_t x = 0; x < width; ++x)
                builder.index(x, row, 255 - quadrant(x, topDown ? row : height - 1 - row, width, height));
        std::string file = builder.bytes();
        // A negative height at offset 22 marks the rows as stored top-down.
        if (topDown)
            zel::test::patch32(file, 22, std::uint32_t(-std::int32_t(height)));
        return file;
    };
    struct Case
    {
        const char *name;
        std::uint32_t width, height;
        std::function<std::string()> file;
    };
    const Case cases[] = {
        {"side of 1104 x 576", 1104, 576, [&] { return sideFile(1104, 576); }},
        {"padded rows, inverted palette", 50, 16, [&] { return otherBitmap(false); }},
        {"top-down rows", 50, 16, [&] { return otherBitmap(true); }},
    };
    // prepare() must give false before the side files are written.
    ASSERT_FALSE(window->imageFolder().prepare());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->clearStatus();
        zel::test::writeFile(window->imageFolder().sideImageFile(1), c.file());
        window->showScan(ShownScan{1, 1, "temp 1.bmp", c.width, c.height});
        EXPECT_TRUE(statusLines().isEmpty()) << statusLines().join("|").toStdString();
        auto *box = control<QLabel>("Image1");
        EXPECT_EQ(box->width(), twipsToPixels(9.2 * c.width));
        const QImage shown = shownPicture();
        // Made at the size the box shows, never as large as the picture, and
        // drawn as made, not stretched into a copy.
        EXPECT_EQ(shown.size(), box->contentsRect().size());
        EXPECT_FALSE(box->hasScaledContents());
        for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
            // Samples the centre of each quadrant, at 1 or 3 quarters across and down; halving at
            // gives quadrant column and row 0 or 1.
            const int x = shown.width() * at.x() / 4, y = shown.height() * at.y() / 4;
            EXPECT_EQ(qGray(shown.pixel(x, y)), quadrant(at.x() / 2, at.y() / 2, 2, 2)) << x << ", " << y;
        }
    }
    // The blank picture is stretched to the box.
    window->showBlank();
    EXPECT_TRUE(control<QLabel>("Image1")->hasScaledContents());
}

TEST_F(ScanWindow, PrintImageWithoutAScanShowsTheBoxAndSendsNothing)
{
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    click("cmdPrintScan");
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0], (Message{"No Scans Available for Printing", "Zel Printer Demo",
                                              MessageIcon::None, MessageButtons::Ok}));
    EXPECT_TRUE(rig.tcp.writes.empty());

    scan({{24, 8, std::string(24 * 8, '\0'), {}, {}}});
    // The scan exists but its side file does not, so the box appears again and nothing is sent.
    std::filesystem::remove(window->imageFolder().sideImageFile(1));
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    click("cmdPrintScan");
    EXPECT_EQ(rig.prompter.shown.size(), 2u);
    EXPECT_TRUE(rig.tcp.writes.empty());
}

TEST_F(ScanWindow, PrintImageWaitsForNoOtherJob)
{
    scan({{24, 8, std::string(24 * 8, '\0'), {}, {}}});
    // While another job runs, Print Image does nothing at all, not even the box.
    jobRunning = true;
    click("cmdPrintScan");
    EXPECT_TRUE(rig.tcp.writes.empty());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST_F(ScanWindow, ResetEjectAndImageHeightWaitForAnyJob)
{
    jobRunning = true;
    window->add("old line");
    for (const char *button : {"cmdReset", "cmdEject", "btnIHeight"})
        click(button);
    EXPECT_TRUE(rig.tcp.writes.empty());
    // The list stays as it was, unlike after an idle Reset or Eject.
    EXPECT_EQ(statusLines(), QStringList{"old line"});
}

TEST_F(ScanWindow, MicrTextShowsEachByteAsItsCharacter)
{
    auto *text = control<QLineEdit>("txtMicr");
    // 0xE9 becomes U+00E9: each byte shows as the character with the same code.
    window->showMicrText("A021000021A 12345678C 0101" + zel::byte(0xE9));
    EXPECT_EQ(text->text(), QString("A021000021A 12345678C 0101") + QChar(0x00E9));
    window->showMicrText("");
    EXPECT_TRUE(text->text().isEmpty());
}

TEST_F(ScanWindow, ShowErrorAddsThreeLines)
{
    window->ShowError("modTiff", "GetValues", 9, "Subscript out of range");
    // There are two spaces after Error: whatever the width of the number, as error 53 elsewhere
    // shows.
    EXPECT_EQ(statusLines(),
              (QStringList{"Internal Error", "GetValues In modTiff", "Error:  9, Subscript out of range"}));
}

TEST_F(ScanWindow, BlankPictureIsFoundWithoutRegardToCase)
{
    EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 255) << "white while there is no blank picture";
    zel::test::BmpBuilder blank(4, 4, 24);
    for (std::uint32_t row = 0; row < 4; ++row)
        for (std::uint32_t x = 0; x < 4; ++x)
            blank.colour(x, row, {60, 60, 60});
    std::filesystem::create_directories(temporary.path() / "program" / "logo");
    // The file is written as logo/BLANK.bmp, while the shipped file is Logo/Blank.bmp, so the
    // lookup must ignore case.
    zel::test::writeFile(temporary.path() / "program" / "logo" / "BLANK.bmp", blank.bytes());
    window->showBlank();
    EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 60);
}

TEST(ScanWindowBlank, TheShippedBlankPictureIsShownBeforeAScan)
{
    zel::test::TempFolder temporary;
    LinkRig rig{CommMode::Ethernet};
    // ZEL_PROGRAM_FOLDER is the real program folder, so the shipped picture is used.
    fServer window(FServerContext{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                                  ZEL_PROGRAM_FOLDER, [] { return false; }});
    const QImage blank(QString(ZEL_PROGRAM_FOLDER) + "/Logo/Blank.bmp");
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(window.findChild<QLabel *>("Image1")->pixmap().toImage().size(), blank.size())
        << "the file, not the white stand-in for a missing one";
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixelColor(x, y), QColor(Qt::white)) << x << ", " << y;
}

TEST_F(ScanWindow, ExitClosesTheImageServerAndTheWindow)
{
    QSignalSpy server(window.data(), &fServer::closeImageServer);
    window->show();
    click("CancelServer");
    EXPECT_EQ(server.count(), 1);
    // Exit deletes the window later; running the deferred deletes makes that happen now, after
    // which the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace zel::imaging
