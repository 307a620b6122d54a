// Unsigned big numbers for the key exchange (512-bit) and the credential
// encryption (2048-bit): exactly the operations those need, schoolbook in
// 32-bit digits with 64-bit partial products.
//
// Invariants: count <= capacity; a lent buffer is never freed or grown; owned
// storage is wiped before it is freed or replaced, because the numbers carry
// secret exponents and padded plaintexts.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Base/exe/ExeBase.h"
#include "Net/crypt/CptApi.h"

namespace {

constexpr uint32_t kMaxWords = 0x01000000;  // 512 Mbit: far beyond any key

inline uint32_t TopZeroBits(uint32_t word) {
    return word ? static_cast<uint32_t>(__builtin_clz(word)) : 32;
}

void Normalise(BigNum *n) {
    while (n->count && n->words[n->count - 1] == 0)
        --n->count;
}

bool IsNormalised(const BigNum &n) {
    return n.count == 0 || n.words[n.count - 1] != 0;
}

// Makes room for `words` words, keeping the current ones.
void Reserve(BigNum *n, uint32_t words) {
    if (words <= n->capacity)
        return;
    ASSERTMSG(!n->lent, "lent storage is too small");
    ASSERT(words <= kMaxWords);
    uint32_t capacity = (words + 7) & ~7u;
    auto *storage = static_cast<uint32_t *>(MEM_ALLOC(capacity * sizeof(uint32_t), 0));
    if (n->count)
        memcpy(storage, n->words, n->count * sizeof(uint32_t));
    if (n->words) {
        explicit_bzero(n->words, n->capacity * sizeof(uint32_t));
        MemFree(n->words);
    }
    n->words = storage;
    n->capacity = capacity;
}

// A scratch block for temporaries, wiped and freed at the end of the scope.
class Scratch {
public:
    explicit Scratch(uint32_t words)
        : m_words(words), m_block(static_cast<uint32_t *>(MEM_ALLOC((words ? words : 1) * sizeof(uint32_t), 0))) {}
    ~Scratch() {
        explicit_bzero(m_block, m_words * sizeof(uint32_t));
        MemFree(m_block);
    }
    // Lends the next `words` words to n.
    void Lend(BigNum *n, uint32_t words) {
        ASSERT(m_used + words <= m_words);
        BigNumInitLent(n, m_block + m_used, words);
        m_used += words;
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

private:
    uint32_t m_words;
    uint32_t m_used = 0;
    uint32_t *m_block;
};

// r[0 .. na + nb) = a x b. Rows run from the top word of a down, and each
// word of a is read before its own position is written, so r may be a (with
// room for na + nb words); r must not be b.
void MulWords(uint32_t *r, const uint32_t *a, uint32_t na, const uint32_t *b, uint32_t nb) {
    memset(r + na, 0, nb * sizeof(uint32_t));
    for (uint32_t i = na; i-- > 0;) {
        const uint64_t ai = a[i];
        r[i] = 0;
        uint64_t carry = 0;
        uint32_t *row = r + i;
        for (uint32_t j = 0; j < nb; ++j) {
            uint64_t t = ai * b[j] + row[j] + carry;
            row[j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        for (uint32_t k = i + nb; carry; ++k) {
            uint64_t t = static_cast<uint64_t>(r[k]) + carry;
            r[k] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
}

// r[0 .. 2n) = a x a, r may be a (with room for 2n words). Row i adds the
// cross products a[i] x a[j], j < i, twice and a[i] x a[i] once; it writes
// positions i .. 2i and above, all of whose words of a were read already.
void SquareWords(uint32_t *r, const uint32_t *a, uint32_t n) {
    memset(r + n, 0, n * sizeof(uint32_t));
    for (uint32_t i = n; i-- > 0;) {
        const uint64_t ai = a[i];
        r[i] = 0;
        uint64_t carry = 0;  // below 2^33
        uint32_t *row = r + i;
        for (uint32_t j = 0; j < i; ++j) {
            unsigned __int128 t = static_cast<unsigned __int128>(ai * a[j]) * 2 + row[j] + carry;
            row[j] = static_cast<uint32_t>(t);
            carry = static_cast<uint64_t>(t >> 32);
        }
        unsigned __int128 t = static_cast<unsigned __int128>(ai * ai) + row[i] + carry;
        row[i] = static_cast<uint32_t>(t);
        carry = static_cast<uint64_t>(t >> 32);
        for (uint32_t k = 2 * i + 1; carry; ++k) {
            uint64_t s = static_cast<uint64_t>(r[k]) + (carry & 0xFFFFFFFFu);
            r[k] = static_cast<uint32_t>(s);
            carry = (carry >> 32) + (s >> 32);
        }
    }
}

// Compares the n + 1 words w[0..n] with the n words d.
bool WindowAtLeast(const uint32_t *w, const uint32_t *d, uint32_t n) {
    if (w[n])
        return true;
    for (uint32_t k = n; k-- > 0;) {
        if (w[k] != d[k])
            return w[k] > d[k];
    }
    return true;
}

void WindowSubtract(uint32_t *w, const uint32_t *d, uint32_t n) {
    uint64_t borrow = 0;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t t = static_cast<uint64_t>(w[k]) - d[k] - borrow;
        w[k] = static_cast<uint32_t>(t);
        borrow = t >> 63;
    }
    w[n] -= static_cast<uint32_t>(borrow);
}

// Division by a divisor d of n words whose top bit is set. rem holds rn + 1
// words (the dividend and one zero word above it); on return rem[0 .. n)
// holds the remainder. quotient, when not null, receives rn - n + 1 words.
void DivCore(uint32_t *rem, uint32_t rn, const uint32_t *d, uint32_t n, uint32_t *quotient) {
    if (rn < n)
        return;
    const uint64_t divisor = static_cast<uint64_t>(d[n - 1]) + 1;
    for (uint32_t j = rn - n + 1; j-- > 0;) {
        uint32_t *w = rem + j;
        // The window w[0..n] is below d x 2^32, so w[n] <= d[n-1] and the
        // estimate fits in 32 bits; dividing by top + 1 never overshoots.
        uint64_t estimate = ((static_cast<uint64_t>(w[n]) << 32) | w[n - 1]) / divisor;
        ASSERT(estimate <= 0xFFFFFFFFu);
        uint64_t carry = 0, borrow = 0;
        for (uint32_t k = 0; k < n; ++k) {
            uint64_t p = estimate * d[k] + carry;
            carry = p >> 32;
            uint64_t t = static_cast<uint64_t>(w[k]) - static_cast<uint32_t>(p) - borrow;
            w[k] = static_cast<uint32_t>(t);
            borrow = t >> 63;
        }
        w[n] = static_cast<uint32_t>(w[n] - carry - borrow);
        while (WindowAtLeast(w, d, n)) {
            WindowSubtract(w, d, n);
            ++estimate;
        }
        if (quotient)
            quotient[j] = static_cast<uint32_t>(estimate);
    }
}

inline uint32_t ExpansionNext(uint32_t w) {
    return (w * 48271u + w / 44488u) & 0x7FFFFFFFu;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and conversion.
// ---------------------------------------------------------------------------
void BigNumInit(BigNum *n) {
    ASSERT(n);
    *n = BigNum{nullptr, 0, 0, false};
}

void BigNumInitU32(BigNum *n, uint32_t value) {
    BigNumInit(n);
    BigNumSetU32(n, value);
}

void BigNumInitBytes(BigNum *n, uint32_t bytes, const void *data) {
    BigNumInit(n);
    BigNumSetBytes(n, bytes, data);
}

void BigNumInitLent(BigNum *n, uint32_t *storage, uint32_t capacity) {
    ASSERT(n);
    ASSERT(storage || capacity == 0);
    *n = BigNum{storage, 0, capacity, true};
}

void BigNumFree(BigNum *n) {
    ASSERT(n);
    if (!n->lent && n->words) {
        explicit_bzero(n->words, n->capacity * sizeof(uint32_t));
        MemFree(n->words);
        n->words = nullptr;
        n->capacity = 0;
    }
    n->count = 0;
}

void BigNumSetU32(BigNum *n, uint32_t value) {
    ASSERT(n);
    n->count = 0;
    if (value) {
        Reserve(n, 1);
        n->words[0] = value;
        n->count = 1;
    }
}

void BigNumSetBytes(BigNum *n, uint32_t bytes, const void *data) {
    ASSERT(n);
    ASSERT(data || bytes == 0);
    uint32_t words = (bytes + 3) / 4;
    n->count = 0;
    Reserve(n, words);
    if (words) {
        n->words[words - 1] = 0;
        memcpy(n->words, data, bytes);
    }
    n->count = words;
    Normalise(n);
}

const void *BigNumGetBytes(const BigNum &n, uint32_t *bytes) {
    ASSERT(bytes);
    *bytes = n.count * 4;
    return n.words;
}

void BigNumCopy(BigNum *n, const BigNum &source) {
    ASSERT(n);
    if (n == &source)
        return;
    n->count = 0;
    Reserve(n, source.count);
    if (source.count)
        memcpy(n->words, source.words, source.count * sizeof(uint32_t));
    n->count = source.count;
}

void BigNumTrim(BigNum *n, uint32_t count) {
    ASSERT(n);
    ASSERT(count <= n->count);
    n->count = count;
    Normalise(n);
}

// ---------------------------------------------------------------------------
// Arithmetic.
// ---------------------------------------------------------------------------
int BigNumCompare(const BigNum &a, const BigNum &b) {
    ASSERT(IsNormalised(a));
    ASSERT(IsNormalised(b));
    if (a.count != b.count)
        return a.count < b.count ? -1 : 1;
    for (uint32_t k = a.count; k-- > 0;) {
        if (a.words[k] != b.words[k])
            return a.words[k] < b.words[k] ? -1 : 1;
    }
    return 0;
}

void BigNumMul(BigNum *r, const BigNum &a, const BigNum &b) {
    ASSERT(r);
    if (&a == &b) {
        BigNumSquare(r, a);
        return;
    }
    if (r == &b) {  // the product commutes; the in-place form needs r == a
        BigNumMul(r, b, a);
        return;
    }
    if (a.count == 0 || b.count == 0) {
        r->count = 0;
        return;
    }
    const uint32_t na = a.count, nb = b.count;
    Reserve(r, na + nb);  // when r is a this keeps a's words
    MulWords(r->words, a.words, na, b.words, nb);
    r->count = na + nb;
    Normalise(r);
}

void BigNumSquare(BigNum *r, const BigNum &a) {
    ASSERT(r);
    const uint32_t n = a.count;
    if (n == 0) {
        r->count = 0;
        return;
    }
    Reserve(r, 2 * n);
    SquareWords(r->words, a.words, n);
    r->count = 2 * n;
    Normalise(r);
}

void BigNumShiftLeft(BigNum *r, const BigNum &a, uint32_t shift) {
    ASSERT(r);
    ASSERT(shift <= 31);
    const uint32_t n = a.count;
    if (n == 0) {
        r->count = 0;
        return;
    }
    Reserve(r, n + 1);
    uint32_t *w = r->words;
    const uint32_t *s = a.words;
    if (shift == 0) {
        if (w != s)
            memmove(w, s, n * sizeof(uint32_t));
        w[n] = 0;
    } else {
        // Top down, so r may be a.
        w[n] = s[n - 1] >> (32 - shift);
        for (uint32_t k = n - 1; k > 0; --k)
            w[k] = (s[k] << shift) | (s[k - 1] >> (32 - shift));
        w[0] = s[0] << shift;
    }
    r->count = n + 1;
    Normalise(r);
}

void BigNumShiftRight(BigNum *r, const BigNum &a, uint32_t shift) {
    ASSERT(r);
    ASSERT(shift <= 31);
    const uint32_t n = a.count;
    if (n == 0) {
        r->count = 0;
        return;
    }
    Reserve(r, n);
    uint32_t *w = r->words;
    const uint32_t *s = a.words;
    if (shift == 0) {
        if (w != s)
            memmove(w, s, n * sizeof(uint32_t));
    } else {
        // Bottom up, so r may be a.
        for (uint32_t k = 0; k + 1 < n; ++k)
            w[k] = (s[k] >> shift) | (s[k + 1] << (32 - shift));
        w[n - 1] = s[n - 1] >> shift;
    }
    r->count = n;
    Normalise(r);
}

void BigNumSetBitRange(BigNum *r, uint32_t first, uint32_t count) {
    ASSERT(r);
    r->count = 0;
    if (count == 0)
        return;
    ASSERT(first <= kMaxWords * 32u - count);
    const uint32_t end = first + count;  // one past the top bit
    const uint32_t words = (end + 31) / 32;
    Reserve(r, words);
    for (uint32_t k = 0; k < words; ++k) {
        uint32_t lo = k * 32, hi = lo + 32;
        uint32_t from = std::max(lo, first), to = std::min(hi, end);
        uint32_t word = 0;
        if (from < to) {
            uint32_t width = to - from;
            word = (width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << (from - lo);
        }
        r->words[k] = word;
    }
    r->count = words;
    Normalise(r);
}

void BigNumDivMod(const BigNum &dividend, const BigNum &divisor, BigNum *remainder, BigNum *quotient) {
    ASSERT(remainder == nullptr || remainder != quotient);
    ASSERT(divisor.count != 0 && IsNormalised(divisor));
    ASSERT(IsNormalised(dividend));
    const uint32_t n = divisor.count;
    const uint32_t xn = dividend.count;
    if (xn < n) {
        if (remainder)
            BigNumCopy(remainder, dividend);
        if (quotient)
            quotient->count = 0;
        return;
    }
    const uint32_t shift = TopZeroBits(divisor.words[n - 1]);
    // Temporaries first; the outputs are written last, so they may be the
    // operands.
    // The shifted dividend may gain a word, and so may the quotient.
    Scratch scratch((n + 1) + (xn + 2) + (xn - n + 2));
    BigNum d, rem, quot;
    scratch.Lend(&d, n + 1);
    scratch.Lend(&rem, xn + 2);
    scratch.Lend(&quot, xn - n + 2);
    BigNumShiftLeft(&d, divisor, shift);
    BigNumShiftLeft(&rem, dividend, shift);
    const uint32_t rn = rem.count;
    rem.words[rn] = 0;
    if (rn >= n) {
        quot.count = rn - n + 1;
        DivCore(rem.words, rn, d.words, n, quot.words);
        rem.count = n;
    } else {
        quot.count = 0;
    }
    Normalise(&quot);
    Normalise(&rem);
    BigNumShiftRight(&rem, rem, shift);
    if (remainder)
        BigNumCopy(remainder, rem);
    if (quotient)
        BigNumCopy(quotient, quot);
}

void BigNumMod(BigNum *r, const BigNum &a, const BigNum &m) {
    ASSERT(r);
    BigNumDivMod(a, m, r, nullptr);
}

void BigNumModNormalised(BigNum *r, const BigNum &a, const BigNum &m) {
    ASSERT(r);
    ASSERT(r != &m);
    ASSERT(m.count != 0 && (m.words[m.count - 1] & 0x80000000u));
    ASSERT(IsNormalised(a));
    const uint32_t rn = a.count;
    if (rn < m.count) {
        BigNumCopy(r, a);
        return;
    }
    Reserve(r, rn + 1);  // when r is a this keeps a's words
    if (r != &a)
        memcpy(r->words, a.words, rn * sizeof(uint32_t));
    r->words[rn] = 0;
    DivCore(r->words, rn, m.words, m.count, nullptr);
    r->count = m.count;
    Normalise(r);
}

void BigNumModExp(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus) {
    ASSERT(r);
    ASSERT(modulus.count != 0 && IsNormalised(modulus));
    ASSERT(IsNormalised(exponent));
    const uint32_t n = modulus.count;
    const uint32_t d = TopZeroBits(modulus.words[n - 1]);

    // Every temporary lives in one block lent out before the loop: the
    // shifted modulus, base^1..3 mod m and the running value, which holds a
    // square or product (2n words) plus the word that the reduction needs.
    Scratch scratch((n + 1) + 3 * (2 * n + 1) + (2 * n + 1));
    BigNum shiftedModulus, powers[4], acc;
    scratch.Lend(&shiftedModulus, n + 1);
    for (int w = 1; w <= 3; ++w)
        scratch.Lend(&powers[w], 2 * n + 1);
    scratch.Lend(&acc, 2 * n + 1);

    BigNumShiftLeft(&shiftedModulus, modulus, d);
    BigNumMod(&powers[1], base, modulus);
    BigNumSquare(&powers[2], powers[1]);
    BigNumMod(&powers[2], powers[2], modulus);
    BigNumMul(&powers[3], powers[2], powers[1]);
    BigNumMod(&powers[3], powers[3], modulus);

    // The running value is kept scaled by 2^d, so that every reduction uses
    // the same normalised divisor; 2^d is the scaled 1 (0 when m is 1).
    BigNumSetBitRange(&acc, d, 1);
    if (BigNumCompare(acc, shiftedModulus) >= 0)
        acc.count = 0;

    bool started = false;
    for (uint32_t k = exponent.count; k-- > 0;) {
        const uint32_t word = exponent.words[k];
        for (int window = 15; window >= 0; --window) {
            const uint32_t w = (word >> (2 * window)) & 3;
            if (!started) {
                if (w == 0)
                    continue;
                started = true;
            }
            for (int s = 0; s < 2; ++s) {
                BigNumSquare(&acc, acc);
                BigNumShiftRight(&acc, acc, d);
                BigNumModNormalised(&acc, acc, shiftedModulus);
            }
            if (w) {
                BigNumMul(&acc, acc, powers[w]);
                BigNumModNormalised(&acc, acc, shiftedModulus);
            }
        }
    }
    BigNumShiftRight(&acc, acc, d);
    BigNumCopy(r, acc);
}

void BigNumRandomBits(BigNum *r, uint32_t bits, BigNum *seed) {
    ASSERT(r);
    ASSERT(seed);
    ASSERT(r != seed);
    const uint32_t words = (bits + 31) / 32;
    r->count = 0;
    Reserve(r, words);
    if (seed->count == 0) {  // an empty seed is one zero word
        Reserve(seed, 1);
        seed->words[0] = 0;
        seed->count = 1;
    }
    uint32_t *states = seed->words;
    const uint32_t w = seed->count;
    for (uint32_t k = 0; k < words; ++k) {
        uint32_t &state = states[k % w];
        uint32_t s = k < w ? state ^ kBigNumExpansionConstant : state;
        uint32_t first = ExpansionNext(s);
        uint32_t second = ExpansionNext(first);
        r->words[k] = (first & 0xFFFFu) | (second << 16);
        state = second;
    }
    if (words && (bits & 31))
        r->words[words - 1] &= (1u << (bits & 31)) - 1;
    r->count = words;
    Normalise(r);
    std::rotate(seed->words, seed->words + words % w, seed->words + w);
    Normalise(seed);
}
