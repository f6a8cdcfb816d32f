// Waits, without a terminal, for what a view session's background
// comparison brings: the notification that the terminal's loop would get,
// turned into a condition variable.
#pragma once

#include <condition_variable>
#include <mutex>

#include "view/session.h"

namespace dumpdiff_test {

class SessionWaiter {
 public:
  // Hands the session this waiter's notification, and takes it back.
  explicit SessionWaiter(dumpdiff::Session& session) : session_(session) { session.set_notify(Notify, this); }
  ~SessionWaiter() { session_.set_notify(nullptr, nullptr); }
  SessionWaiter(const SessionWaiter&) = delete;
  SessionWaiter& operator=(const SessionWaiter&) = delete;

  // Feeds the session what comes until `done()`; false when nothing came
  // for `seconds` while it was not done.
  template <typename Done>
  bool Until(Done done, int seconds = 60) {
    for (;;) {
      // What was seen is read first, so that a wake that comes while the
      // session looks is not lost.
      int seen;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = count_;
      }
      session_.Update();
      if (done()) return true;
      std::unique_lock<std::mutex> lock(mutex_);
      if (!wake_.wait_for(lock, std::chrono::seconds(seconds), [&] { return count_ != seen; })) return false;
    }
  }

 private:
  static void Notify(void* self) {
    SessionWaiter* w = static_cast<SessionWaiter*>(self);
    std::lock_guard<std::mutex> lock(w->mutex_);
    ++w->count_;
    w->wake_.notify_all();
  }

  dumpdiff::Session& session_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int count_ = 0;
};

}  // namespace dumpdiff_test
