// The Programmer's adapter link, presence poll, Read and Write, through the
// virtual adapter and servo on a manual clock.
#include "fake_ports.h"

#include "emulator/emulator.h"
#include "link/programmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace servoprog {
namespace {

using std::chrono::milliseconds;
using Lines = std::vector<std::string>;

// Members initialise in declaration order. The emulator and view must therefore precede the
// Programmer, and the Programmer must precede the router that forwards adapter events to it.
class ProgrammerTest : public ::testing::Test {
protected:
    void start() { emulator.controller().start(); }
    // Starts and lets the first tick find the servo.
    void startWithServo() {
        start();
        programmer.pollTick();
        // The log is cleared so tests see only lines logged after the servo is found.
        view.log.clear();
    }
    void setIdentity(std::array<std::uint8_t, 4> identity) {
        // setState replaces the whole servo state, so the state is copied, edited and stored back
        // to keep the memory and other fields.
        auto s = servo().state();
        s.identity = identity;
        servo().setState(s);
    }
    VirtualServo& servo() { return emulator.servo(); }
    VirtualAdapter& adapter() { return emulator.adapter(); }
    // The lines each page's information group shows; none where its caption stands.
    InfoLines linesA() const { return infoLines(programmer.shownServo().familyA); }
    InfoLines linesB() const { return infoLines(programmer.shownServo().familyB); }
    // The extra adapter answers from otherServo, not the emulator's servo. Passing a different
    // vendor id makes it a device the Programmer must ignore.
    std::shared_ptr<VirtualAdapter> secondAdapter(const std::string& path, std::uint16_t vid = kAdapterVendorId) {
        return std::make_shared<VirtualAdapter>(otherServo, clock, path, vid, kAdapterProductId);
    }

    ManualClock clock;
    Emulator emulator{clock};
    // The second servo's state differs in its product name. A log line naming it would reveal that
    // the second adapter was announced.
    VirtualServo otherServo{[] {
        VirtualServoState second;
        second.productName = "Second Adapter";
        return second;
    }()};
    FakePorts view;
    Programmer programmer{emulator.controller(), view, view, view, clock};
    AdapterEvents routed{emulator.controller(), programmer};
    // This is a reference to the Programmer's live state, so each check sees the latest flags.
    const LinkState& state = programmer.state();
};

// The poll timer must stay off until an adapter has been claimed.
TEST_F(ProgrammerTest, AdapterPresentAtStartIsClaimedAndAnnounced) {
    EXPECT_FALSE(view.timer);
    start();
    EXPECT_EQ(view.log, (Lines{"Adapter plug-in!", "Info:Virtual Servo Adapter"}));
    EXPECT_TRUE(view.connected);
    EXPECT_TRUE(view.timer);
    EXPECT_TRUE(state.LinkUp);
    EXPECT_EQ(state.ClaimedDevice, emulator.adapterDevice());
    EXPECT_TRUE(adapter().records().empty()) << "claiming sends nothing";
}

TEST_F(ProgrammerTest, OtherDevicesAreIgnored) {
    startWithServo();
    // Vendor 0x1234 does not match the adapter ids. Both its arrival and its removal must leave
    // the log and the claim untouched.
    auto foreign = secondAdapter("foreign", 0x1234);
    emulator.controller().plug(foreign);
    emulator.controller().processPendingEvents();
    emulator.controller().unplug("foreign");
    emulator.controller().processPendingEvents();
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(state.LinkUp);
    EXPECT_EQ(state.ClaimedDevice, emulator.adapterDevice());
}

TEST_F(ProgrammerTest, SecondAdapterReannouncesTheFirstAndItsServo) {
    startWithServo();
    EXPECT_TRUE(state.ServoPresent);
    // A second matching adapter makes the Programmer announce again. The info line and claimed
    // device stay the first adapter's, and ServoPresent resets, so the next tick announces the
    // servo anew.
    emulator.controller().plug(secondAdapter("second"));
    emulator.controller().processPendingEvents();
    EXPECT_EQ(view.log, (Lines{"Adapter plug-in!", "Info:Virtual Servo Adapter"}));
    EXPECT_EQ(state.ClaimedDevice, emulator.adapterDevice());
    EXPECT_FALSE(state.ServoPresent);
    programmer.pollTick();
    EXPECT_EQ(view.last(), "Servo plug-in!");
}

TEST_F(ProgrammerTest, UnplugAndReplug) {
    startWithServo();
    // "virtual:0" is the path of the emulator's own adapter.
    emulator.controller().unplug("virtual:0");
    emulator.controller().processPendingEvents();
    EXPECT_EQ(view.log, Lines{"Adapter remove!"});
    EXPECT_FALSE(view.connected);
    EXPECT_FALSE(view.timer);
    EXPECT_FALSE(state.LinkUp);
    EXPECT_EQ(state.ClaimedDevice, nullptr);
    // With the link down, a tick adds no line: the servo's loss is not reported separately from
    // the adapter's.
    programmer.pollTick();
    EXPECT_EQ(view.log, Lines{"Adapter remove!"}) << "no Servo remove! on the removal path";

    emulator.controller().plug(emulator.adapterDevice());
    emulator.controller().processPendingEvents();
    EXPECT_EQ(view.log, (Lines{"Adapter plug-in!", "Info:Virtual Servo Adapter"}));
    EXPECT_TRUE(view.timer);
    programmer.pollTick();
    EXPECT_EQ(view.last(), "Servo plug-in!");
}

TEST_F(ProgrammerTest, FailedClaimReportsRemovalAndStopsTheTimer) {
    // Someone else takes the adapter before the Programmer sees it arrive.
    emulator.controller().setOnArrival([&](const std::shared_ptr<HidDevice>& d) {
        emulator.controller().CheckOutByID(kAdapterVendorId, kAdapterProductId);
        programmer.adapterArrived(d);
    });
    start();
    EXPECT_EQ(view.log, Lines{"Adapter remove!"});
    EXPECT_FALSE(view.connected);
    EXPECT_FALSE(view.timer);
    EXPECT_FALSE(state.LinkUp);
}

TEST_F(ProgrammerTest, PlugInTickAnnouncesAndShowsTheServo) {
    auto s = servo().state();
    // Code 3 with middle byte 0x0A is family A. The firmware label is "V" followed by bytes 1 to 3
    // in two-digit hex: 01, 0A, 03 give V010A03.
    s.identity = {3, 0x01, 0x0A, 0x03};
    // Bytes 48 to 50 hold day, month and year minus 2000: 15, 3, 20 appear as 2020/3/15.
    s.memory[48] = 15, s.memory[49] = 3, s.memory[50] = 20;
    s.memory[4] = 77;
    servo().setState(s);
    start();
    view.log.clear();
    const auto t0 = clock.now();
    EXPECT_EQ(programmer.pollTick(), PollOutcome::Arrived);

    EXPECT_EQ(view.log, Lines{"Servo plug-in!"});
    EXPECT_EQ(linesA().firmware, "Firmware: V010A03");
    EXPECT_EQ(linesA().name, "Servo Name: QEN VSERVO01");
    EXPECT_EQ(linesA().manufacture, "Manufacture: 2020/3/15");
    EXPECT_EQ(programmer.settings().position(SettingId::Angle), 77);
    EXPECT_EQ(state.Family, ServoFamily::FamilyA);
    EXPECT_EQ(view.familyAPageShown, 1);
    EXPECT_FALSE(state.PollBusy);
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage()) << "the poll never touches the shared image";

    // Query at once, then 25 ms, then two chunks 25 ms apart.
    const auto commands = adapter().records();
    std::vector<std::pair<long, int>> sent;
    for (const auto& r : commands)
        if (r.fromHost) sent.push_back({static_cast<long>((r.time - t0).count() / 1000), r.bytes[1]});
    EXPECT_EQ(sent, (std::vector<std::pair<long, int>>{{0, CMD_IDENTIFY}, {50, CMD_READ_MEMORY}, {75, CMD_READ_MEMORY}}));
    // The tick's query is built in a zeroed buffer of its own.
    Report query{};
    // Starting from a zeroed report means any byte left over from an earlier command would fail
    // the comparison.
    query[0] = 4, query[1] = CMD_IDENTIFY, query[4] = 4;
    EXPECT_EQ(adapter().commands()[0], query);

    // A further good tick announces nothing.
    EXPECT_EQ(programmer.pollTick(), PollOutcome::Present);
    EXPECT_EQ(view.log, Lines{"Servo plug-in!"});
}

TEST_F(ProgrammerTest, ServoRemovalIsLoggedAndLabelsStay) {
    startWithServo();
    // The servo stops answering, which makes the identity query refused. The first tick reports
    // Removed with one line; the second reports Absent and logs nothing more.
    servo().setServoPresent(false);
    EXPECT_EQ(programmer.pollTick(), PollOutcome::Removed);
    EXPECT_EQ(view.log, Lines{"Servo remove!"});
    EXPECT_EQ(linesA().firmware, "Firmware: V010A03");
    EXPECT_EQ(state.Family, ServoFamily::FamilyA) << "a refused reply leaves the family";
    EXPECT_EQ(programmer.pollTick(), PollOutcome::Absent);
    EXPECT_EQ(view.log, Lines{"Servo remove!"});
}

TEST_F(ProgrammerTest, PollAcceptsOnlyAcknowledgeOne) {
    start();
    // An acknowledge of 2 on the poll's identity query counts as no servo. The log keeps only the
    // two adapter lines, and the next clean tick finds the servo.
    adapter().injectFault(0, Fault::Acknowledge2);
    programmer.pollTick();
    EXPECT_FALSE(state.ServoPresent);
    EXPECT_TRUE(view.log.size() == 2) << "no announcement";
    programmer.pollTick();
    EXPECT_TRUE(state.ServoPresent);
}

TEST_F(ProgrammerTest, PollRecognisesFamilyAOnly) {
    // The first identity has the wrong middle byte, the second is family B and the third is family
    // C. The poll treats each as no servo.
    const std::array<std::uint8_t, 4> others[] = {{3, 1, 0x0B, 3}, {4, 1, 0x0A, 3}, {2, 1, 0x0A, 3}};
    for (const auto& identity : others) {
        setIdentity(identity);
        start();
        view.log.clear();
        programmer.pollTick();
        EXPECT_TRUE(view.log.empty());
        EXPECT_FALSE(state.ServoPresent);
        EXPECT_EQ(state.Family, ServoFamily::None);
    }
    // The family-A page is shown once per pass even though no pass finds a family-A servo.
    EXPECT_EQ(view.familyAPageShown, 3);
}

TEST_F(ProgrammerTest, TickWithoutLinkOnlyClearsPollBusy) {
    start();
    adapter().injectFault(0, Fault::NoReply);
    // A lost reply leaves PollBusy set after the tick.
    EXPECT_EQ(programmer.pollTick(), PollOutcome::ExchangeFailed);
    EXPECT_TRUE(state.PollBusy);
    emulator.controller().unplug("virtual:0");
    emulator.controller().processPendingEvents();
    adapter().clearRecords();
    // Once the adapter is gone, a tick returns NoLink, clears PollBusy and sends nothing; the
    // records were cleared just before.
    EXPECT_EQ(programmer.pollTick(), PollOutcome::NoLink);
    EXPECT_FALSE(state.PollBusy);
    EXPECT_TRUE(adapter().records().empty());
}

TEST_F(ProgrammerTest, FailedTickMakesReadAndWriteRefuseUntilATickCompletes) {
    startWithServo();
    // exchanges() counts transfers made so far, so adding it aims the fault at the very next
    // exchange, here the tick's identity query.
    adapter().injectFault(adapter().exchanges(), Fault::NoReply);
    programmer.pollTick();
    EXPECT_TRUE(state.PollBusy);
    EXPECT_TRUE(state.ServoPresent) << "a failed exchange keeps the presence flags";
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::NotConnected);
    EXPECT_EQ(programmer.write(), WriteOutcome::NotConnected);
    // While PollBusy is set, Read and Write refuse before sending, each with its own error line.
    EXPECT_EQ(view.log, (Lines{"Error 01:Please check connect of module!", "Error 05:Please check connect or module"}));
    // A clean tick clears PollBusy, and Read works again.
    programmer.pollTick();
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
    EXPECT_EQ(view.last(), "Success read parameter!");
}

TEST_F(ProgrammerTest, AdapterThatMayNotBeOpenedIsExplainedOncePerClaim) {
    start();
    view.log.clear();
    // Each tick fails at its first exchange, so three ticks use exchanges 0, 1 and 2. All three
    // are made unopenable.
    for (std::size_t tick = 0; tick < 3; ++tick) adapter().injectFault(tick, Fault::NoPermission);
    for (int tick = 0; tick < 3; ++tick) programmer.pollTick();
    ASSERT_EQ(view.log.size(), 1u);
    // rfind with position 0 tests only for the prefix. The message is logged once, not once per
    // failed tick.
    EXPECT_EQ(view.log[0].rfind("No permission to open virtual:0. Install the udev rule", 0), 0u) << view.log[0];
    EXPECT_TRUE(state.PollBusy) << "the failed tick still blocks Read and Write";

    programmer.pollTick();
    EXPECT_EQ(view.last(), "Servo plug-in!") << "once the rule is in, the poll finds the servo";

    emulator.controller().unplug("virtual:0");
    emulator.controller().processPendingEvents();
    emulator.controller().plug(emulator.adapterDevice());
    emulator.controller().processPendingEvents();
    view.log.clear();
    adapter().injectFault(adapter().exchanges(), Fault::NoPermission);
    programmer.pollTick();
    // Unplugging and replugging makes a fresh claim, which resets the once-only permission
    // message.
    EXPECT_EQ(view.log.size(), 1u) << "a new claim explains it again";
}

// The log field holds the lines expected from Read. The firmware field holds the expected label
// text, left empty after the caption when the servo is unknown.
struct FamilyCase {
    const char* name;
    std::array<std::uint8_t, 4> identity;
    ServoFamily family;
    ReadOutcome outcome;
    Lines log;
    const char* firmware;
};

class ReadFamilyTest : public ProgrammerTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(ReadFamilyTest, ReadIdentifiesShowsAndLogs) {
    const FamilyCase& c = GetParam();
    startWithServo();
    // The family-B group is captured before Read so the test can show Read leaves it unchanged.
    const std::optional<ServoInfo> familyBShown = programmer.shownServo().familyB;
    setIdentity(c.identity);
    // The servo's memory is copied before Read so the family-B check can compare byte 18 with the
    // editor's FamilyBPwm value.
    auto memory = servo().state().memory;
    const ReadResult result = programmer.read();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.servo.family, c.family);
    EXPECT_EQ(infoLines(result.servo).firmware, c.firmware) << "the identity and the label agree";
    EXPECT_EQ(result.servo.name.has_value(), c.family == ServoFamily::FamilyA);
    EXPECT_EQ(result.servo.date.has_value(), c.family == ServoFamily::FamilyA);
    EXPECT_EQ(view.log, c.log);
    EXPECT_EQ(state.Family, c.family);
    EXPECT_EQ(linesA().firmware, c.firmware);
    if (c.family == ServoFamily::None) {
        EXPECT_EQ(linesB().firmware, "Firmware: ");
        EXPECT_EQ(linesA().name, "Servo Name: ");
        EXPECT_EQ(linesB().name, "Servo Name: ");
        EXPECT_EQ(linesA().manufacture, "Manufacture: ");
        EXPECT_EQ(linesB().manufacture, "Manufacture: ");
    } else {
        EXPECT_EQ(programmer.shownServo().familyB, familyBShown) << "Read never writes the family-B labels";
    }
    if (c.family == ServoFamily::FamilyB) {
        // For a family-B servo, Read loads byte 18 of the image into the FamilyBPwm setting.
        EXPECT_EQ(programmer.settings().position(SettingId::FamilyBPwm), memory[18]);
    }
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage()) << "Read leaves the shared image alone";
}

// Identify is Read's first half: the same family, firmware, Family and line
// for a failure, then nothing more is sent and nothing logged.
TEST_P(ReadFamilyTest, IdentifyFindsTheFamilyWithoutTheImage) {
    const FamilyCase& c = GetParam();
    startWithServo();
    setIdentity(c.identity);
    // Identify must show the settings exactly once, even when it fails.
    const int shown = view.settingsShown;
    const std::size_t before = adapter().exchanges();
    const ReadResult result = programmer.identify();
    const bool known = c.family != ServoFamily::None;
    EXPECT_EQ(result.outcome, known ? ReadOutcome::Identified : ReadOutcome::NotIdentified);
    EXPECT_EQ(result.servo.family, c.family);
    EXPECT_FALSE(result.servo.name || result.servo.date) << "no image read";
    EXPECT_EQ(infoLines(result.servo).firmware, c.firmware);
    EXPECT_EQ(view.log, known ? Lines{} : c.log);
    EXPECT_EQ(state.Family, c.family);
    EXPECT_EQ(linesA().firmware, c.firmware);
    EXPECT_EQ(linesA().name, known ? "Servo Name: QEN VSERVO01" : "Servo Name: ") << "the last image's name stays";
    EXPECT_EQ(view.settingsShown, shown + 1);
    // Identify sends one exchange, the identity query, and stops there whether or not the family
    // is known.
    ASSERT_EQ(adapter().exchanges(), before + 1) << "the identity transfer only";
    EXPECT_EQ(adapter().commands().back()[1], CMD_IDENTIFY);
}

// Code 4 is family B whatever its other bytes hold. Codes 3 and 2 need middle byte 0x0A to be A or
// C, and code 9 is unknown. A successful family-C Read logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Families, ReadFamilyTest,
    ::testing::Values(
        FamilyCase{"A", {3, 0x01, 0x0A, 0x03}, ServoFamily::FamilyA, ReadOutcome::Done, {"Success read parameter!"},
                   "Firmware: V010A03"},
        FamilyCase{"BAnyVersion", {4, 0xFF, 0x00, 0x7E}, ServoFamily::FamilyB, ReadOutcome::Done,
                   {"Success read parameter!"}, "Firmware: VFF007E"},
        FamilyCase{"C", {2, 0x02, 0x0A, 0x01}, ServoFamily::FamilyC, ReadOutcome::Done, {}, "Firmware: V020A01"},
        FamilyCase{"Code3Middle0B", {3, 0x01, 0x0B, 0x03}, ServoFamily::None, ReadOutcome::NotIdentified,
                   {"Error 02:Please check connect of module!"}, "Firmware: "},
        FamilyCase{"Code2Middle09", {2, 0x01, 0x09, 0x03}, ServoFamily::None, ReadOutcome::NotIdentified,
                   {"Error 02:Please check connect of module!"}, "Firmware: "},
        FamilyCase{"Code9", {9, 0x01, 0x0A, 0x03}, ServoFamily::None, ReadOutcome::NotIdentified,
                   {"Error 02:Please check connect of module!"}, "Firmware: "}),
    [](const auto& param) { return std::string(param.param.name); });

// Each page's group keeps its captions until a step writes it: the poll's
// arrival and Read write the family-A group (a family-B or C servo only its
// firmware), an unknown servo blanks both, and only that writes family B's.
TEST_F(ProgrammerTest, InformationGroupsShowWhatWasIdentifiedAndRead) {
    // Before start there is no link, so Identify reports NotConnected and both groups keep their
    // captions.
    EXPECT_EQ(programmer.identify().outcome, ReadOutcome::NotConnected);
    EXPECT_EQ(view.log, Lines{"Error 01:Please check connect of module!"});
    EXPECT_FALSE(programmer.shownServo().familyA || programmer.shownServo().familyB) << "the captions stand";

    startWithServo();
    const InfoLines arrived = linesA();
    EXPECT_EQ(arrived.name, "Servo Name: QEN VSERVO01");
    EXPECT_FALSE(programmer.shownServo().familyB);

    // Code 4 is family B. Its firmware line goes to the family-A group while the family-A name and
    // date stay.
    setIdentity({4, 0x01, 0x0A, 0x07});
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
    EXPECT_EQ(linesA().firmware, "Firmware: V010A07");
    EXPECT_EQ(linesA().name, arrived.name) << "a family-B servo leaves the family-A name";
    EXPECT_EQ(linesA().manufacture, arrived.manufacture);
    EXPECT_FALSE(programmer.shownServo().familyB);

    // An unknown code blanks both groups with empty strings rather than captions.
    setIdentity({9, 0, 0, 0});
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::NotIdentified);
    const ServoInfo blank{ServoFamily::None, "", "", ""};
    EXPECT_EQ(programmer.shownServo().familyA, blank);
    EXPECT_EQ(programmer.shownServo().familyB, blank);

    setIdentity({3, 0x01, 0x0A, 0x03});
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
    EXPECT_EQ(linesA().name, arrived.name);
    // Only an unknown servo writes family B's group, so its blank stays after a family-A Read.
    EXPECT_EQ(programmer.shownServo().familyB, blank) << "blank until the program ends";
}

struct InformationCase {
    const char* name;
    std::vector<std::uint8_t> servoName;  // from image byte 64
    std::array<std::uint8_t, 3> date;     // image bytes 48, 49, 50: day, month, year - 2000
    const char* nameLine;
    const char* dateLine;
};

class InformationLineTest : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationLineTest, NameAndDateLinesFromTheImage) {
    const InformationCase& c = GetParam();
    ParameterImage image;
    // The name field starts at byte 64. The 'X' at byte 72 lies past the field and must never
    // appear.
    for (std::size_t i = 0; i < c.servoName.size(); ++i) image.setByte(64 + i, c.servoName[i]);
    image.setByte(72, 'X');  // the byte after the name field never shows
    for (std::size_t i = 0; i < 3; ++i) image.setByte(48 + i, c.date[i]);
    const InfoLines lines = infoLines(servoInfo(ServoFamily::FamilyA, "V010A03", image));
    EXPECT_EQ(lines.name, c.nameLine);
    EXPECT_EQ(lines.manufacture, c.dateLine);
    EXPECT_EQ(lines.firmware, "Firmware: V010A03");
    const InfoLines familyB = infoLines(servoInfo(ServoFamily::FamilyB, "V040A01", image));
    EXPECT_FALSE(familyB.name || familyB.manufacture) << "only a family-A image names its servo";
}

// The cases cover: all eight bytes used without a terminator; a leading zero giving an empty name;
// a stop at the first zero; 0xE9 read as Latin-1 and shown as two-byte UTF-8; date bytes of 255
// kept unsigned, so the year is 2255; and control bytes written out as escapes.
INSTANTIATE_TEST_SUITE_P(
    Images, InformationLineTest,
    ::testing::Values(
        InformationCase{"AllEight", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, {15, 3, 20},
                        "Servo Name: QEN ABCDEFGH", "Manufacture: 2020/3/15"},
        InformationCase{"FirstByteZero", {0, 'B', 'C'}, {1, 1, 0}, "Servo Name: QEN ", "Manufacture: 2000/1/1"},
        InformationCase{"EndsAtTheFirstZero", {'S', '1', 0, 'Z'}, {31, 12, 99}, "Servo Name: QEN S1",
                        "Manufacture: 2099/12/31"},
        InformationCase{"BytesAreUnsigned", {0xE9}, {255, 255, 255}, "Servo Name: QEN \xC3\xA9",
                        "Manufacture: 2255/255/255"},
        // The servo's own bytes must not forge a line or drive a terminal.
        InformationCase{"NewlineIsEscaped", {'A', '\n', 'B'}, {15, 3, 20}, "Servo Name: QEN A\\nB",
                        "Manufacture: 2020/3/15"},
        InformationCase{"EscapeByteIsEscaped", {0x1B, '[', '2', 'J'}, {15, 3, 20}, "Servo Name: QEN \\x1b[2J",
                        "Manufacture: 2020/3/15"},
        InformationCase{"LatinOneControlIsEscaped", {'A', 0x9B, 'B'}, {15, 3, 20}, "Servo Name: QEN A\\u009bB",
                        "Manufacture: 2020/3/15"}),
    [](const auto& param) { return std::string(param.param.name); });

// The adapter's product string and the servo's name come from the device:
// shown with control bytes written out, ordinary text (UTF-8 included) as is.
struct DeviceTextCase {
    const char* name;
    // The adapter's product string is logged after "Info:" when the adapter is claimed.
    const char* product;
    std::vector<std::uint8_t> servoName;
    const char* infoLine;
    const char* nameLine;
};

class DeviceTextTest : public ProgrammerTest, public ::testing::WithParamInterface<DeviceTextCase> {};

TEST_P(DeviceTextTest, ProductAndServoNameAreShownEscaped) {
    const DeviceTextCase& c = GetParam();
    auto s = servo().state();
    s.productName = c.product;
    // The eight-byte name field is zeroed first, so only the case's bytes form the name and a zero
    // ends it.
    std::fill(s.memory.begin() + 64, s.memory.begin() + 72, 0);
    std::copy(c.servoName.begin(), c.servoName.end(), s.memory.begin() + 64);
    servo().setState(s);
    start();
    EXPECT_EQ(view.log, (Lines{"Adapter plug-in!", c.infoLine}));
    // The plug-in tick fills the family-A name from the servo's memory, which Read must then show
    // the same way.
    programmer.pollTick();
    EXPECT_EQ(linesA().name, c.nameLine);
    const ReadResult read = programmer.read();
    ASSERT_TRUE(read.servo.name);
    EXPECT_EQ(infoLines(read.servo).name, c.nameLine);
    // No logged line may contain a raw newline or ESC byte. Otherwise the Newline case's product
    // text would forge a separate "Servo plug-in!" line.
    for (const auto& line : view.log) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceTextTest,
    ::testing::Values(
        DeviceTextCase{"Ordinary", "Servo Adapter \xC3\xA9", {'V', 'S', '1'}, "Info:Servo Adapter \xC3\xA9",
                       "Servo Name: QEN VS1"},
        DeviceTextCase{"Newline", "Adapter\nServo plug-in!", {'A', '\n', 'B'}, "Info:Adapter\\nServo plug-in!",
                       "Servo Name: QEN A\\nB"},
        DeviceTextCase{"Escape", "\x1b[2JAdapter", {0x1B, '[', '2', 'J'}, "Info:\\x1b[2JAdapter",
                       "Servo Name: QEN \\x1b[2J"}),
    [](const auto& param) { return std::string(param.param.name); });

// Read and Write leave a command header and data in the shared command
// buffer; the poll's query must carry none of it.
TEST_F(ProgrammerTest, PollQueryIsZeroedAfterReadAndWrite) {
    auto s = servo().state();
    // Bytes 59 onward get nonzero values from 0x40, so data a Write sends from them would show in
    // the poll's query if it were left in the buffer.
    std::iota(s.memory.begin() + 59, s.memory.end(), std::uint8_t{0x40});
    servo().setState(s);
    startWithServo();
    Report query{};
    query[0] = 4, query[1] = CMD_IDENTIFY, query[4] = 4;
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
    programmer.pollTick();
    EXPECT_EQ(adapter().commands().back(), query) << "after a Read";
    EXPECT_EQ(programmer.write(), WriteOutcome::Done);
    programmer.pollTick();
    EXPECT_EQ(adapter().commands().back(), query) << "after a Write";
}

TEST_F(ProgrammerTest, ReadFailuresLogTheirErrors) {
    startWithServo();
    const auto first = adapter().exchanges();
    // The first exchange of the Read is the identity query. Refusing it gives NotIdentified and
    // clears the family.
    adapter().injectFault(first, Fault::Refuse);  // identity
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::NotIdentified);
    EXPECT_EQ(view.last(), "Error 02:Please check connect of module!");
    EXPECT_EQ(state.Family, ServoFamily::None);

    // The failed Read sent only its identity at first. The next Read's identity is therefore
    // first+1, and first+2 is its first image chunk.
    adapter().injectFault(first + 2, Fault::ErrorByte);  // first image chunk
    const ReadResult imageFailed = programmer.read();
    EXPECT_EQ(imageFailed.outcome, ReadOutcome::ImageFailed);
    EXPECT_EQ(imageFailed.servo.firmware, "V010A03") << "identified before the image failed";
    EXPECT_FALSE(imageFailed.servo.name);
    EXPECT_EQ(view.last(), "Error 03:Can't read parameter!");
    EXPECT_EQ(state.Family, ServoFamily::FamilyA) << "a failed image read keeps the family";
    EXPECT_EQ(linesA().firmware, "Firmware: V010A03");
}

TEST_F(ProgrammerTest, ReadPacesIdentityAndImage) {
    startWithServo();
    adapter().clearRecords();
    const auto t0 = clock.now();
    programmer.read();
    std::vector<long> times;
    for (const auto& r : adapter().records())
        if (r.fromHost) times.push_back(static_cast<long>((r.time - t0).count() / 1000));
    // The identity goes out at 25, the first chunk at 75 and the second at 100, in the same units
    // as the poll timing test.
    EXPECT_EQ(times, (std::vector<long>{25, 75, 100}));
}

TEST_F(ProgrammerTest, WriteMergesTheEditorIntoTheServosImage) {
    startWithServo();
    programmer.changeSetting(SettingId::Angle, 200);
    const auto before = servo().state().memory;
    EXPECT_EQ(programmer.write(), WriteOutcome::Done);
    EXPECT_EQ(view.log, Lines{"Success write parameter!"});
    const auto after = servo().state().memory;
    EXPECT_EQ(after[4], 200);
    EXPECT_EQ(after[5], 200);
    // Write reads the servo's image back before merging, so fields the editor does not cover, such
    // as the name, go back unchanged.
    for (std::size_t i = 64; i < 72; ++i) EXPECT_EQ(after[i], before[i]) << "name kept";
    EXPECT_EQ(programmer.sharedImage().bytes(), after);
    // One read-back of two chunks, one write of two chunks, no pause of its own.
    const auto commands = adapter().commands();
    ASSERT_GE(commands.size(), 4u);
    // The last four commands are two read-back chunks followed by two write chunks.
    EXPECT_EQ(commands[commands.size() - 4][1], CMD_READ_MEMORY);
    EXPECT_EQ(commands[commands.size() - 1][1], CMD_WRITE_MEMORY);
}

TEST_F(ProgrammerTest, FamilyCReadAndWriteAreByteExact) {
    // Code 2 with middle byte 0x0A is family C, which only Read recognises.
    setIdentity({2, 0x01, 0x0A, 0x05});
    auto s = servo().state();
    std::iota(s.memory.begin(), s.memory.end(), std::uint8_t{0x80});
    servo().setState(s);
    start();
    programmer.pollTick();  // a family-C servo is no servo to the poll
    programmer.read();
    EXPECT_EQ(state.Family, ServoFamily::FamilyC);
    // The angle is changed, yet the servo's memory must end up exactly as before. A family-C Write
    // sends the read-back bytes without merging the editor.
    programmer.changeSetting(SettingId::Angle, 3);
    programmer.write();
    EXPECT_EQ(view.last(), "Success write parameter!");
    EXPECT_EQ(servo().state().memory, s.memory);
    const auto commands = adapter().commands();
    const auto& last = commands.back();
    // The last write command carries image bytes 59 to 94, 36 bytes, starting at report offset 5.
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(last[5 + i], s.memory[59 + i]);
}

TEST_F(ProgrammerTest, WriteGuardAndFailures) {
    start();
    // Without a family from a tick or Read, Write refuses before sending anything.
    EXPECT_EQ(programmer.write(), WriteOutcome::NotConnected);  // no family yet
    EXPECT_EQ(view.last(), "Error 05:Please check connect or module");
    programmer.pollTick();

    const auto servoBefore = servo().state().memory;
    // Offset 1 from the current count is the second read-back chunk, so nothing is written.
    adapter().injectFault(adapter().exchanges() + 1, Fault::Refuse);  // second read-back chunk
    programmer.changeSetting(SettingId::Angle, 9);
    EXPECT_EQ(programmer.write(), WriteOutcome::ReadBackFailed);
    EXPECT_EQ(view.last(), "Error 04:Can't read parameter!");
    EXPECT_EQ(servo().state().memory, servoBefore);
    // A failed read-back happens before the merge, so the shared image stays default.
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage());

    // Offset 3 is the second write chunk; the first chunk has already gone out by then.
    adapter().injectFault(adapter().exchanges() + 3, Fault::Refuse);  // second write chunk
    EXPECT_EQ(programmer.write(), WriteOutcome::WriteFailed);
    EXPECT_EQ(view.last(), "Error 06:Can't write parameter!");
    EXPECT_EQ(programmer.sharedImage().byte(4), 9) << "the merged image stays for a later Save";
}

TEST_F(ProgrammerTest, FamilyFromReadLastsUntilTheNextTick) {
    // Code 4 is family B, which the poll does not recognise. The family comes from Read only, and
    // the next tick resets it to None, so Write refuses.
    setIdentity({4, 1, 2, 3});
    start();
    programmer.pollTick();
    programmer.read();
    EXPECT_EQ(state.Family, ServoFamily::FamilyB);
    programmer.pollTick();
    EXPECT_EQ(state.Family, ServoFamily::None);
    programmer.write();
    EXPECT_EQ(view.last(), "Error 05:Please check connect or module");
}

TEST_F(ProgrammerTest, ReleaseGivesTheAdapterBack) {
    start();
    programmer.release();
    // After release the controller no longer counts the adapter as claimed, and the Programmer
    // drops its device.
    EXPECT_FALSE(emulator.controller().isClaimed(emulator.adapter()));
    EXPECT_EQ(state.ClaimedDevice, nullptr);
}

}  // namespace
}  // namespace servoprog
