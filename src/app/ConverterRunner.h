#pragma once

#include <chrono>
#include <string>

namespace brv {

// The converter that turns a MIDI file into MidiXML text, run as a separate process.
class ConverterRunner {
public:
    enum class State {
        Running,     // started, not finished yet
        Succeeded,   // finished with exit status 0
        Failed,      // finished otherwise; failure() says why
        NotStarted,  // could not be started at all; failure() says why
    };
    virtual ~ConverterRunner() = default;
    // Starts "tomidxml --MIDToX midiPath midiXmlPath" and returns at once.
    virtual void start(const std::string& midiPath, const std::string& midiXmlPath) = 0;
    // Where the converter is now; never waits.
    virtual State state() = 0;
    // Waits until the converter has finished, at most `limit`, and says where it is then.
    virtual State waitFor(std::chrono::milliseconds limit) = 0;
    // One line saying why it failed or did not start.
    virtual std::string failure() const = 0;
    // After success: lines saying what the converter passed over in the file, each ending in a line
    // break; empty when nothing was.
    virtual std::string notes() const { return {}; }
};

// The converter program to start: $BRENVOLADA_TOMIDXML when set, else "tomidxml" in
// `programDir` (the folder of the running program), else the first "tomidxml" on PATH. Empty when
// none exists.
std::string findConverter(const std::string& programDir);

// Runs the converter with an argument list, never through a shell: a file name is only ever a
// file name. Its error output is kept for failure().
class ProcessConverterRunner : public ConverterRunner {
public:
    explicit ProcessConverterRunner(std::string programDir) : m_programDir(std::move(programDir)) {}
    ~ProcessConverterRunner() override;
    void start(const std::string& midiPath, const std::string& midiXmlPath) override;
    State state() override;
    State waitFor(std::chrono::milliseconds limit) override;
    std::string failure() const override { return m_failure; }
    std::string notes() const override { return m_notes; }

private:
    void finish(int status);
    void readErrors(bool all);
    std::string m_programDir;
    State m_state = State::NotStarted;
    std::string m_failure;
    long m_pid = -1;
    int m_errorPipe = -1;
    std::string m_errors;  // what the converter wrote on its error output so far
    std::string m_notes;   // what it wrote there when it succeeded
};

}  // namespace brv
