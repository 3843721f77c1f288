/*
 * Finds the external tomidxml converter and, on POSIX systems, runs it as a child process whose
 * standard error goes into a pipe that the runner reads. start spawns the child and sets Running.
 * state() checks it with a non-blocking waitpid, and once the child has ended, finish drains and
 * closes the pipe and sets Succeeded or Failed from the exit status. waitFor polls the pipe until
 * the deadline or the end of the child, reading error text as it arrives. On Windows, start always
 * leaves the runner NotStarted with a failure message.
 */
#include "ConverterRunner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace brv {
namespace {

// A path that cannot be examined counts as not executable: the error code is ignored and
// is_regular_file gives false.
bool isExecutable(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
#ifndef _WIN32
    return ::access(path.c_str(), X_OK) == 0;
#else
    return true;
#endif
}

}  // namespace

std::string findConverter(const std::string& programDir) {
    // When the variable is set and not empty it is used as it stands, without checking that the
    // file exists.
    if (const char* chosen = std::getenv("BRENVOLADA_TOMIDXML"); chosen && *chosen) return chosen;
#ifdef _WIN32
    const char* name = "tomidxml.exe";
    const char separator = ';';
#else
    const char* name = "tomidxml";
    const char separator = ':';
#endif
    if (!programDir.empty()) {
        const auto beside = std::filesystem::path(programDir) / name;
        if (isExecutable(beside)) return beside.string();
    }
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            const auto end = rest.find(separator);
            const std::string_view dir = rest.substr(0, end);
            // Empty PATH entries, as in "a::b", are skipped rather than read as the current
            // directory.
            if (!dir.empty() && isExecutable(std::filesystem::path(dir) / name))
                return (std::filesystem::path(dir) / name).string();
            // The last entry has no separator after it, so the search stops once that entry has
            // been tried.
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    return {};
}

ProcessConverterRunner::~ProcessConverterRunner() {
#ifndef _WIN32
    // This blocking waitpid also reaps the child, so it does not stay a zombie after the runner is
    // gone.
    if (m_state == State::Running && m_pid > 0) {
        // Let it finish its file rather than leave half of one: it writes to a temporary name anyway.
        int status = 0;
        ::waitpid(pid_t(m_pid), &status, 0);
    }
    if (m_errorPipe >= 0) ::close(m_errorPipe);
#endif
}

void ProcessConverterRunner::start(const std::string& midiPath, const std::string& midiXmlPath) {
    // A new start forgets everything the previous run left, so failure() and notes() describe only
    // this run.
    m_failure.clear();
    m_errors.clear();
    m_notes.clear();
    const std::string program = findConverter(m_programDir);
    if (program.empty()) {
        m_state = State::NotStarted;
        m_failure = "The converter tomidxml was not found (looked beside the program and on PATH).";
        return;
    }
#ifdef _WIN32
    (void)midiPath, (void)midiXmlPath;
    m_state = State::NotStarted;
    m_failure = "Converting MIDI files is not available on this system yet: open a MidiXML file instead.";
#else
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        m_state = State::NotStarted;
        m_failure = std::string("The converter could not be started: ") + std::strerror(errno);
        return;
    }
    ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null for input and output, and the pipe's write end becomes its
    // descriptor 2. The original write end is then closed in the child.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::string arg0 = program, option = "--MIDToX", in = midiPath, out = midiXmlPath;
    char* argv[] = {arg0.data(), option.data(), in.data(), out.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must be the full path that findConverter
    // returned.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        m_state = State::NotStarted;
        m_failure = "The converter " + program + " could not be started: " + std::strerror(error);
        return;
    }
    m_pid = pid;
    m_errorPipe = pipeEnds[0];
    m_state = State::Running;
#endif
}

ConverterRunner::State ProcessConverterRunner::waitFor(std::chrono::milliseconds limit) {
#ifndef _WIN32
    // The converter's error output closes when it ends: wait on that pipe instead of sleeping.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (state() == State::Running && m_errorPipe >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watch{m_errorPipe, POLLIN, 0};
        // Each wait lasts at most 50 ms, so state() checks the child often even while the pipe
        // stays quiet.
        const int ready = ::poll(&watch, 1, int(std::min<long long>(left.count(), 50)));
        // Reading as the child writes keeps the pipe from filling up, which would block the child.
        if (ready > 0) readErrors(false);
    }
#else
    (void)limit;
#endif
    return state();
}

void ProcessConverterRunner::readErrors(bool all) {
#ifndef _WIN32
    char buffer[512];
    do {
        const ssize_t n = ::read(m_errorPipe, buffer, sizeof buffer);
        // A return value of zero means end of file; a negative one is an error. Either way, this
        // stops the draining loop that readErrors(true) runs.
        if (n <= 0) return;
        // The kept text stops growing once it reaches 4096 bytes, so it holds at most 4096 plus
        // 511 bytes. Anything read after that is dropped.
        if (m_errors.size() < 4096) m_errors.append(buffer, std::size_t(n));
    } while (all);
#else
    (void)all;
#endif
}

ConverterRunner::State ProcessConverterRunner::state() {
#ifndef _WIN32
    if (m_state == State::Running) {
        int status = 0;
        const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
        // Only the first waitpid call that sees the child end gets its pid back, so finish runs
        // once per run.
        if (done == pid_t(m_pid)) finish(status);
    }
#endif
    return m_state;
}

void ProcessConverterRunner::finish(int status) {
#ifndef _WIN32
    readErrors(true);
    std::string errors = std::move(m_errors);
    m_errors.clear();
    ::close(m_errorPipe);
    m_errorPipe = -1;
    // A child killed by a signal does not count as exited, so it ends as Failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m_state = State::Succeeded;
        m_notes = std::move(errors);  // what a tolerant reading passed over
        return;
    }
    m_state = State::Failed;
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
    // Only the last line becomes the failure. For example, "warning\nbad header\r\n" loses its
    // trailing line break and gives "bad header".
    if (const auto nl = errors.rfind('\n'); nl != std::string::npos) errors = errors.substr(nl + 1);
    m_failure = errors.empty() ? "The converter stopped without converting the file." : errors;
#else
    (void)status;
#endif
}

}  // namespace brv
