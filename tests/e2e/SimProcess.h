// SimProcess: starts the real n480sim in a fresh temporary directory, reads
// what it prints and stops it, for the end-to-end tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

class SimProcess {
public:
    SimProcess();
    // Runs in `dir`, which stays when this object goes (a second start of
    // the program on the storage of an earlier one).
    explicit SimProcess(std::string dir);
    ~SimProcess(); // kills a program still running, removes its own directory

    const std::string& Dir() const { return dir_; }
    // Starts the program with the arguments (the program path comes from
    // the N480SIM environment variable). Once an earlier run has ended, a
    // new Start runs it afresh in the same directory, with empty output.
    bool Start(const std::vector<std::string>& args);
    // Sends SIGTERM and waits; returns the exit status, or -1 on time-out.
    int Terminate(std::chrono::milliseconds limit);
    // The same with another signal.
    int Signal(int signal, std::chrono::milliseconds limit);
    // Waits for the program to exit on its own; -1 on time-out.
    int Wait(std::chrono::milliseconds limit);
    bool Running();
    pid_t Pid() const { return pid_; }
    // Standard output and error so far.
    std::string Output();
    std::string Errors();
    // Waits until standard output contains `text`.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);

    // Whether the program said that one of its TCP ports was taken.
    bool PortWasTaken();
    // Empties the directory this object made (never one it was given), so
    // that the next start is a first start again.
    void ClearOwnDir();

    static std::string ProgramPath();

private:
    void Drain();

    std::string dir_;
    bool ownsDir_ = true;
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = -1;
    std::string out_;
    std::string err_;
};
