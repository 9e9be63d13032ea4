#pragma once

// What every fuzz target shares: a check that stops the run with the
// broken property named (libFuzzer then saves the input as a crash), and a
// small deterministic generator for cutting data into pieces.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "\nproperty violated: %s\n  at %s:%d\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace fuzz {

inline QByteArray hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex(' ');
}

// splitmix64: the same sequence for the same seed, so a saved crash input
// reproduces.
class Pieces
{
public:
    explicit Pieces(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // A piece size from 0 to max; 0 feeds an empty piece, which a reader
    // must take as nothing.
    qsizetype size(qsizetype max) { return qsizetype(next() % std::uint64_t(max + 1)); }

private:
    std::uint64_t m_state;
};

// FNV-1a of the data: the seed of the cuts, so that they follow the input.
inline std::uint64_t seedOf(QByteArrayView data, std::uint64_t salt)
{
    std::uint64_t h = 0xcbf29ce484222325ull ^ salt;
    for (const char c : data) {
        h ^= std::uint8_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Hands raw bytes to fn(piece) in pieces. Plan 0 gives them whole, plan 1
// one byte at a time, every other plan cuts them at places drawn from the
// plan and the data.
template <class Fn>
void inPieces(QByteArrayView raw, int plan, Fn fn)
{
    if (plan == 0) {
        fn(raw);
        return;
    }
    Pieces pieces(seedOf(raw, std::uint64_t(plan)));
    const qsizetype max = plan == 1 ? 1 : 1 + qsizetype(pieces.next() % 40);
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype n = plan == 1 ? 1 : qMin(pieces.size(max), raw.size() - at);
        if (!fn(raw.sliced(at, n)))
            return;
        at += n;
    }
}

} // namespace fuzz
