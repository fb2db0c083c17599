// OpenSSL's libcrypto keeps its state until the process ends.
//
// Left to itself, libcrypto frees that state in an exit handler
// (OPENSSL_cleanup). Threads of Qt's pools that used it — libzip draws the
// names of its temporary files from OpenSSL's random numbers on them — run
// OpenSSL's per-thread clean-up in their thread-specific destructors, and Qt
// lets a pooled thread go before those destructors have run: when the program
// ends (QCoreApplication's destructor waits for the global pool), the last
// pooled threads can still be in OpenSSL's per-thread clean-up while the exit
// handler frees what it works on, and the process ends in a segmentation
// fault. Asked once, before anything else uses OpenSSL (this runs as the
// program library loads), libcrypto registers no exit handler and the system
// reclaims its memory with the process.

#include <openssl/crypto.h>

namespace tw {
namespace {

const bool kCryptoStateKeptToTheEnd = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

}  // namespace
}  // namespace tw
