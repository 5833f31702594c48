#pragma once
// Another game on the same save folder, for tests: a process of its own. It runs its work,
// tells the test how that went, and then either stays until it is ended (holding its process
// number, or a lock it took) or ends with the work's verdict.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace pk {

class OtherGame {
 public:
  enum class Then { Stay, End };

  explicit OtherGame(
      std::function<bool()> work = [] { return true; }, Then then = Then::Stay) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const bool ok = work();
      const char verdict = ok ? 'y' : 'n';
      (void)!::write(ready[1], &verdict, 1);
      if (then == Then::Stay)
        for (;;) ::pause();
      ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ready_ = ready[0];
  }
  ~OtherGame() {
    End();
    if (ready_ >= 0) ::close(ready_);
  }
  OtherGame(const OtherGame&) = delete;
  OtherGame& operator=(const OtherGame&) = delete;

  bool Started() const { return pid_ > 0; }
  // What its temporary files are named by; it stays when the game has ended.
  std::string Number() const { return std::to_string(pid_); }
  // Waits for its work: whether it went well.
  bool WorkDone() {
    char verdict = 0;
    return ready_ >= 0 && ::read(ready_, &verdict, 1) == 1 && verdict == 'y';
  }
  // Waits for a game that ends by itself: whether its work went well.
  bool Ended() {
    int status = 0;
    const bool ok = Started() && running_ && ::waitpid(pid_, &status, 0) == pid_ &&
                    WIFEXITED(status) && WEXITSTATUS(status) == 0;
    running_ = false;
    return ok;
  }
  void End() {
    if (Started() && running_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    running_ = false;
  }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
  bool running_ = true;
};

}  // namespace pk
