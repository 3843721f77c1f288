/*
 * Tests MidiSystem over two fake backends. Device lists run backend by backend, and one index
 * counts across both. Input reaches the callback only after startInput and only from the opened
 * device. A send goes to the opened output. Failures come back as result codes. The file also
 * covers local control on all sixteen channels and the length of each status byte.
 */
#include "support/FakeMidiBackend.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

struct TwoBackends {
    TwoBackends() {
        auto one =
            std::make_unique<FakeMidiBackend>(std::vector<std::string>{"In A"}, std::vector<std::string>{"Synth"});
        auto two = std::make_unique<FakeMidiBackend>(std::vector<std::string>{"In B", "In C"},
                                                     std::vector<std::string>{"Out B"});
        // The raw pointers are taken before the unique_ptrs are moved into the system, because the
        // unique_ptrs are empty afterwards.
        first = one.get();
        second = two.get();
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::move(one));
        backends.push_back(std::move(two));
        system = std::make_unique<MidiSystem>(std::move(backends));
        // The lists are only filled by enumerate(), so the name and open calls in the tests rely
        // on this step.
        system->enumerate();
    }
    FakeMidiBackend* first;
    FakeMidiBackend* second;
    std::unique_ptr<MidiSystem> system;
};

TEST(MidiSystem, ListsDevicesBackEndByBackEndAndOpensThemByNumber) {
    TwoBackends m;
    EXPECT_EQ(m.system->inputNames(), (std::vector<std::string>{"In A", "In B", "In C"}));
    EXPECT_EQ(m.system->outputNames(), (std::vector<std::string>{"Synth", "Out B"}));

    std::vector<ShortMessage> received;
    // Inputs are numbered In A 0, In B 1, In C 2, so 2 opens the second backend's "In C". Output 1
    // is "Out B".
    EXPECT_EQ(m.system->openInput(2, [&](ShortMessage msg) { received.push_back(msg); }), kMidiOk);
    EXPECT_EQ(m.system->openOutput(1), kMidiOk);
    // A packed short message keeps the status in its lowest byte, so 0x403C90 is a note-on.
    m.second->deliver("In C", {0x403C90});  // not started yet: dropped
    EXPECT_EQ(m.system->startInput(), kMidiOk);
    m.second->deliver("In C", {0x403C90});
    m.second->deliver("In B", {0x403E90});  // another device: not ours
    EXPECT_EQ(received, std::vector<ShortMessage>{0x403C90});
    EXPECT_EQ(m.system->send(0x7F40B0), kMidiOk);
    EXPECT_EQ(m.second->sent("Out B"), std::vector<ShortMessage>{0x7F40B0});
    EXPECT_TRUE(m.first->sent("Synth").empty());

    m.system->closeInput();
    m.second->deliver("In C", {0x403C90});
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(m.system->closeOutput(), kMidiOk);
    EXPECT_EQ(m.system->send(0x7F40B0), kMidiNoDevice);
    EXPECT_EQ(m.system->MidiResult, kMidiNoDevice);
    EXPECT_EQ(m.second->openInputs() + m.second->openOutputs(), 0);
}

TEST(MidiSystem, RefusalsAreResultsNotCrashes) {
    TwoBackends m;
    m.second->refuseToOpen("Out B");
    EXPECT_EQ(m.system->openOutput(1), kMidiDeviceError);
    // An index past the list or below zero gives kMidiNoDevice. An existing device that refuses to
    // open gives kMidiDeviceError.
    EXPECT_EQ(m.system->openOutput(7), kMidiNoDevice);
    EXPECT_EQ(m.system->openOutput(-1), kMidiNoDevice);
    EXPECT_EQ(m.system->openInput(3, [](ShortMessage) {}), kMidiNoDevice);
    EXPECT_EQ(m.system->startInput(), kMidiNoDevice);
    EXPECT_EQ(m.system->closeInput(), kMidiNoDevice);  // closing what is closed: no effect
    EXPECT_FALSE(m.system->outputOpen());
}

TEST(MidiSystem, LocalControlReachesEveryChannelOnceChannelZeroLast) {
    TwoBackends m;
    m.system->openOutput(0);
    m.system->sendLocalControl(0);
    m.system->sendLocalControl(127);
    std::vector<ShortMessage> expected;
    for (ShortMessage value : {0u, 127u})
        for (ShortMessage n = 1; n <= 16; ++n) expected.push_back((0x7AB0 | (n & 0x0F)) | (value << 16));
    EXPECT_EQ(m.first->sent("Synth"), expected);
    EXPECT_EQ(expected[15], 0x7AB0u);
    EXPECT_EQ(expected[16], 0x7F7AB1u);
}

TEST(ShortMessageLength, KnowsEveryStatus) {
    // 0xF0 and 0x40, a data byte rather than a status, both give length 0.
    const std::pair<int, int> cases[] = {{0x90, 3}, {0x80, 3}, {0xB5, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xA0, 3},
                                         {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF8, 1}, {0xFE, 1}, {0xF0, 0}, {0x40, 0}};
    for (auto [status, length] : cases) EXPECT_EQ(shortMessageLength(std::uint8_t(status)), length) << status;
}

}  // namespace
}  // namespace brv
