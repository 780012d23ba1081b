// A program that ends while a thread of its own hashes, as the Git client's quit does during a
// discard question's read: started fresh by the digest tests, so that nothing before it set the
// crypto library up. Exits 0 when the exit went cleanly; a panic or a crash ends it otherwise.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "libs/ulvo-platform/update/digest.h"

int main() {
  ulvo_platform::update::digest::keep_crypto_until_exit();
  std::thread([] {
    for (;;) {
      auto hash = ulvo_platform::update::digest::Sha256::start();
      if (!hash) continue;  // refused: an error of that read
      hash->update("a block of a file being checked");
      (void)hash->finish();
    }
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::exit(0);  // the exit handlers run while the thread hashes
}
