/*
 * Incremental SHA-256 over OpenSSL's EVP interface: the constructor allocates one digest context,
 * Neu (re)starts it with a process-wide fetched algorithm, Dazu feeds bytes and Fertig writes the
 * 32-byte digest. Callers must call Neu before the first Dazu and again after each Fertig. Every
 * OpenSSL failure throws Fehler, and a failed context allocation throws bad_alloc. Hex renders a
 * digest as upper-case text.
 */
#include "Sortello.Kern/Sha256.h"

#include "Sortello.Kern/Fehler.h"

#include <new>
#include <openssl/evp.h>

namespace Sortello::Kern {

namespace {

// Fetched once: an implicit fetch on every init costs a lookup per file.
const EVP_MD* Verfahren() {
    // A static local is initialised once, even with several threads; if the fetch throws, the next
    // call tries again.
    static EVP_MD* const md = [] {
        EVP_MD* m = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (!m) throw Fehler("SHA-256 ist nicht verfügbar");
        return m;
    }();
    return md;
}

} // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Neu() {
    if (EVP_DigestInit_ex2(ctx_, Verfahren(), nullptr) != 1) throw Fehler("SHA-256 lässt sich nicht starten");
}

void Sha256::Dazu(const void* daten, std::size_t anzahl) {
    // An empty block is skipped, so a null pointer with a count of 0 is never handed to OpenSSL.
    if (anzahl == 0) return;
    if (EVP_DigestUpdate(ctx_, daten, anzahl) != 1) throw Fehler("SHA-256 lässt sich nicht fortsetzen");
}

Sha256::Digest Sha256::Fertig() {
    Digest digest{};
    unsigned int laenge = 0;
    if (EVP_DigestFinal_ex(ctx_, digest.data(), &laenge) != 1 || laenge != digest.size())
        throw Fehler("SHA-256 lässt sich nicht abschliessen");
    return digest;
}

std::string Sha256::Hex(const Digest& digest) {
    static constexpr char kZiffern[] = "0123456789ABCDEF";
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The high nibble comes first, so the byte 0xA7 becomes "A7".
        text[2 * i] = kZiffern[digest[i] >> 4];
        text[2 * i + 1] = kZiffern[digest[i] & 0x0F];
    }
    return text;
}

} // namespace Sortello::Kern
