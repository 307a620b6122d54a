// Unsigned big numbers for the key exchange (512-bit) and the credential
// encryption (2048-bit): exactly the operations those need, schoolbook in
// 32-bit digits with 64-bit partial products. Modular powers with an odd
// modulus (every key the client meets) run in Montgomery form on 64-bit
// limbs instead, in time that does not depend on the exponent's bits.
//
// Invariants: count <= capacity; a lent buffer is never freed or grown; owned
// storage is wiped before it is freed or replaced, because the numbers carry
// secret exponents and padded plaintexts.
#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "Base/rtl/ExeBase.h"
#include "Crypt/BigNumPriv.h"
#include "Crypt/CptApi.h"
#include "Platform/PlatApi.h"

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
        PlatWipe(n->words, n->capacity * sizeof(uint32_t));
        MemFree(n->words);
    }
    n->words = storage;
    n->capacity = capacity;
}

// A scratch block for temporaries, wiped and freed at the end of the scope:
// 32-bit words for the schoolbook code, 64-bit limbs for the Montgomery code.
template <typename T>
class ScratchOf {
public:
    explicit ScratchOf(size_t count)
        : m_count(count), m_block(static_cast<T *>(MEM_ALLOC((count ? count : 1) * sizeof(T), 0))) {}
    ~ScratchOf() {
        PlatWipe(m_block, m_count * sizeof(T));
        MemFree(m_block);
    }
    // The next `count` elements.
    T *Take(size_t count) {
        ASSERT(m_used + count <= m_count);
        T *p = m_block + m_used;
        m_used += count;
        return p;
    }
    // Lends the next `words` words to n.
    void Lend(BigNum *n, uint32_t words) {
        static_assert(sizeof(T) == sizeof(uint32_t));
        BigNumInitLent(n, Take(words), words);
    }
    ScratchOf(const ScratchOf &) = delete;
    ScratchOf &operator=(const ScratchOf &) = delete;

private:
    size_t m_count;
    size_t m_used = 0;
    T *m_block;
};
using Scratch = ScratchOf<uint32_t>;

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
        PlatWipe(n->words, n->capacity * sizeof(uint32_t));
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

namespace {

// Even moduli: left to right in 2-bit windows, reducing with the modulus
// shifted so that its top bit is set. No caller holds a secret here.
void ModExpScaled(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus) {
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

}  // namespace

// ---------------------------------------------------------------------------
// Montgomery form for odd moduli. With R = 2^(64 n) for a modulus of n
// 64-bit limbs, a number x is held as x R mod m, and the product of two such
// numbers is reduced by one division by R instead of one by m. Every value
// is kept below m, so each product needs at most one final subtraction,
// which is done by mask (or cmov) rather than by branch.
//
// A secret exponent (the key exchange's private value) is read in fixed
// windows over all of its words, top down: every window squares and
// multiplies the same number of times, and the power for a window is fetched
// by a scan of the whole table. Only the exponent's word count shows in the
// timing, not even its bit length. A public exponent (the store key's 65537)
// starts at its top bit, indexes the table directly and skips the product
// of a zero window.
// ---------------------------------------------------------------------------
namespace {

using Limb = uint64_t;
using Wide = unsigned __int128;

// Limbs for one exponentiation: they hold powers of a base that may be a
// padded plaintext, so they are wiped like every other temporary.
using LimbBlock = ScratchOf<Limb>;

struct Montgomery {
    const Limb *m;
    Limb inverse;  // -m^-1 mod 2^64
    uint32_t n;    // limbs
    Limb *scratch;  // 2n + 1 limbs for the sizes without their own code
};

// Keeps the optimiser from turning a mask back into a branch.
inline Limb Opaque(Limb v) {
    __asm__("" : "+r"(v));
    return v;
}

// -m0^-1 mod 2^64 for odd m0: Newton steps double the correct low bits,
// starting from the 3 that m0 itself has (m0 x m0 = 1 mod 8).
Limb NegativeInverse(Limb m0) {
    Limb x = m0;
    for (int step = 0; step < 5; ++step)
        x *= 2 - m0 * x;
    return 0 - x;
}

// r = (top:t) - m when that is not negative, else (top:t); (top:t) < 2m.
template <uint32_t N>
inline void SubtractIfAtLeast(Limb *r, const Limb *t, Limb top, const Limb *m, uint32_t count) {
    const uint32_t n = N ? N : count;
    Limb borrow = 0;
    for (uint32_t j = 0; j < n; ++j) {
        Wide d = static_cast<Wide>(t[j]) - m[j] - borrow;
        borrow = static_cast<Limb>(d >> 64) & 1;
    }
    const Limb mask = Opaque((borrow & ~top & 1) - 1);  // all ones: subtract
    borrow = 0;
    for (uint32_t j = 0; j < n; ++j) {
        Wide d = static_cast<Wide>(t[j]) - (m[j] & mask) - borrow;
        r[j] = static_cast<Limb>(d);
        borrow = static_cast<Limb>(d >> 64) & 1;
    }
}

// t[0 .. count) += a[0 .. count) x b; returns the carry out of the top.
inline Limb AddRowPortable(Limb *__restrict t, const Limb *__restrict a, Limb b, uint32_t count) {
    Limb c = 0;
#pragma GCC unroll 8
    for (uint32_t j = 0; j < count; ++j) {
        Wide p = static_cast<Wide>(a[j]) * b + t[j] + c;
        t[j] = static_cast<Limb>(p);
        c = static_cast<Limb>(p >> 64);
    }
    return c;
}

#if defined(__x86_64__)
// The same row with two carry chains in flight: the low halves of the
// products enter through the carry flag, the high halves through the
// overflow flag. Nothing in the loop may touch either flag, hence lea and
// jrcxz for the count. Four limbs a turn; the first count mod 4 limbs go
// through the portable row, whose carry starts the chains. Plain inline
// assembly needs no target attribute, so the row inlines into its callers;
// it runs only where the processor reports both extensions.
#define VD_ADX_LIMB(k)                                  \
    "mulx " #k "*8(%[a]), %[lo], %[hi]\n\t"             \
    "adcx " #k "*8(%[t]), %[lo]\n\t"                    \
    "adox %[carry], %[lo]\n\t"                          \
    "mov %[lo], " #k "*8(%[t])\n\t"                     \
    "mov %[hi], %[carry]\n\t"
inline Limb AddRowAdx(Limb *t, const Limb *a, Limb b, uint32_t count) {
    const uint32_t head = count % 4;
    Limb carry = AddRowPortable(t, a, b, head);
    uint64_t left = count - head;
    if (left == 0)
        return carry;
    t += head;
    a += head;
    Limb lo, hi;
    __asm__(
        "xor %k[lo], %k[lo]\n\t"  // clears both flags
        "1:\n\t"
        VD_ADX_LIMB(0) VD_ADX_LIMB(1) VD_ADX_LIMB(2) VD_ADX_LIMB(3)
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[t]), %[t]\n\t"
        "lea -4(%[left]), %[left]\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "mov $0, %k[lo]\n\t"
        "adcx %[lo], %[carry]\n\t"
        "adox %[lo], %[carry]\n\t"
        : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi), [a] "+&r"(a), [t] "+&r"(t), [left] "+&c"(left)
        : "d"(b)
        : "cc", "memory");
    return carry;
}
#undef VD_ADX_LIMB

const bool kHaveAdx = [] {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_BMI2) && (ebx & bit_ADX);
}();

// Cleared by the tests to run the portable code on this processor too.
bool g_useAdx = kHaveAdx;

inline Limb AddRow(Limb *t, const Limb *a, Limb b, uint32_t count) {
    return g_useAdx ? AddRowAdx(t, a, b, count) : AddRowPortable(t, a, b, count);
}
#else
constexpr bool kHaveAdx = false;
bool g_useAdx = false;

inline Limb AddRow(Limb *t, const Limb *a, Limb b, uint32_t count) {
    return AddRowPortable(t, a, b, count);
}
#endif

// r = t / R mod m for t < m R (2n limbs, overwritten): each row adds the
// multiple of m that clears the row's low limb.
template <uint32_t N>
inline void Reduce(Limb *r, Limb *t, const Montgomery &mg) {
    const uint32_t n = N ? N : mg.n;
    Limb top = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Limb c = AddRow(t + i, mg.m, t[i] * mg.inverse, n);
        Wide s = static_cast<Wide>(t[i + n]) + c + top;
        t[i + n] = static_cast<Limb>(s);
        top = static_cast<Limb>(s >> 64);
    }
    SubtractIfAtLeast<N>(r, t + n, top, mg.m, n);
}

// r = a b / R mod m for a, b < m; r may be a or b.
template <uint32_t N>
void MontMul(Limb *r, const Limb *a, const Limb *b, const Montgomery &mg) {
    const uint32_t n = N ? N : mg.n;
    Limb local[N ? 2 * N : 1];
    Limb *t = N ? local : mg.scratch;
    for (uint32_t j = 0; j < n; ++j)
        t[j] = 0;
    for (uint32_t i = 0; i < n; ++i)
        t[i + n] = AddRow(t + i, a, b[i], n);
    Reduce<N>(r, t, mg);
}

// r = a a / R mod m for a < m; r may be a. The square costs about half a
// product: each cross product once, then doubled, then the diagonal.
template <uint32_t N>
void MontSquare(Limb *r, const Limb *a, const Montgomery &mg) {
    if constexpr (N != 0 && N <= 8) {
        // Short rows cost more in their set-up than the halving saves.
        MontMul<N>(r, a, a, mg);
        return;
    }
    const uint32_t n = N ? N : mg.n;
    Limb local[N ? 2 * N : 1];
    Limb *t = N ? local : mg.scratch;
    for (uint32_t j = 0; j < 2 * n; ++j)
        t[j] = 0;
    for (uint32_t i = 0; i + 1 < n; ++i)
        t[i + n] = AddRow(t + 2 * i + 1, a + i + 1, a[i], n - i - 1);
    Limb shifted = 0, carry = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Limb lo = t[2 * i], hi = t[2 * i + 1];
        const Wide sq = static_cast<Wide>(a[i]) * a[i];
        Wide s = static_cast<Wide>((lo << 1) | shifted) + static_cast<Limb>(sq) + carry;
        t[2 * i] = static_cast<Limb>(s);
        s = static_cast<Wide>((hi << 1) | (lo >> 63)) + static_cast<Limb>(sq >> 64) + static_cast<Limb>(s >> 64);
        t[2 * i + 1] = static_cast<Limb>(s);
        carry = static_cast<Limb>(s >> 64);
        shifted = hi >> 63;
    }
    Reduce<N>(r, t, mg);
}

// The products of a whole power at 8 limbs (512-bit moduli, the key
// exchange) in one block of assembly each, for processors with BMI2 and ADX.
// The operands sit in one frame at fixed offsets, so the code needs a
// single pointer and keeps the running value (9 limbs) in registers. Each
// row multiplies by one limb with mulx and adds the low halves through the
// carry flag and the high halves through the overflow flag, two chains in
// flight; the reduction row does the same with the modulus and q = t0 m'.
// The running value stays below 2m between steps (9 limbs, the top one 0
// or 1) and within a step below 2m 2^64, a bit more than 9 limbs: that bit
// lands in the limb just cleared by the reduction (a zero register), so
// the registers rotate instead of moving. The final subtraction of m is
// kept or undone by cmov.
struct Mont8Frame {
    Limb x[8];  // the first factor, and the product
    Limb y[8];  // the second factor (unused by the square)
    Limb m[8];
    Limb inverse;
    Limb top;  // the bit above the running value between the two rows
};
static_assert(offsetof(Mont8Frame, y) == 64 && offsetof(Mont8Frame, m) == 128 &&
              offsetof(Mont8Frame, inverse) == 192 && offsetof(Mont8Frame, top) == 200);

// The same at 16 limbs, with room for the positions of the running value
// that have no register.
struct Mont16Frame {
    Limb x[16];
    Limb y[16];
    Limb m[16];
    Limb inverse;
    Limb top;
    Limb spill[8];
    Limb wide[32];  // the square before its reduction
};
static_assert(offsetof(Mont16Frame, y) == 128 && offsetof(Mont16Frame, m) == 256 &&
              offsetof(Mont16Frame, inverse) == 384 && offsetof(Mont16Frame, top) == 392 &&
              offsetof(Mont16Frame, spill) == 400 && offsetof(Mont16Frame, wide) == 464);

#if defined(__x86_64__)
// t[lo] += lo half, t[hi] += hi half of src x rdx.
#define VD_MAC(src, tl, th)                       \
    "mulx " #src "(%[f]), %[lo], %[hi]\n\t"       \
    "adcx %[lo], %[" #tl "]\n\t"                  \
    "adox %[hi], %[" #th "]\n\t"
#define VD_ROW(o, r0, r1, r2, r3, r4, r5, r6, r7, r8)                                                  \
    VD_MAC(o + 0, r0, r1) VD_MAC(o + 8, r1, r2) VD_MAC(o + 16, r2, r3) VD_MAC(o + 24, r3, r4)         \
    VD_MAC(o + 32, r4, r5) VD_MAC(o + 40, r5, r6) VD_MAC(o + 48, r6, r7) VD_MAC(o + 56, r7, r8)
// One step: t += x b, b the limb at offset bo, the carries out of the top
// limb set aside in the frame (there is no register left for them); then
// t = (t + q m) / 2^64, the new top limb going into r0's register (which
// the reduction cleared) with the carries set aside added.
#define VD_STEP(bo, r0, r1, r2, r3, r4, r5, r6, r7, r8)                   \
    "mov " #bo "(%[f]), %%rdx\n\t"                                         \
    "xor %k[lo], %k[lo]\n\t"                                               \
    VD_ROW(0, r0, r1, r2, r3, r4, r5, r6, r7, r8)                          \
    "mov $0, %k[lo]\n\t"                                                   \
    "adcx %[lo], %[" #r8 "]\n\t"                                           \
    "mov $0, %k[hi]\n\t"                                                   \
    "adcx %[lo], %[hi]\n\t"                                                \
    "adox %[lo], %[hi]\n\t"                                                \
    "mov %[hi], 200(%[f])\n\t"                                             \
    "mov %[" #r0 "], %%rdx\n\t"                                            \
    "imul 192(%[f]), %%rdx\n\t"                                            \
    "xor %k[lo], %k[lo]\n\t"                                               \
    VD_ROW(128, r0, r1, r2, r3, r4, r5, r6, r7, r8)                        \
    "mov $0, %k[lo]\n\t"                                                   \
    "adcx %[lo], %[" #r8 "]\n\t"                                           \
    "adcx %[lo], %[" #r0 "]\n\t"                                           \
    "adox %[lo], %[" #r0 "]\n\t"                                           \
    "add 200(%[f]), %[" #r0 "]\n\t"
#define VD_MONT8(y)                                                                                   \
    "xor %k[p0], %k[p0]\n\t" "xor %k[p1], %k[p1]\n\t" "xor %k[p2], %k[p2]\n\t"                           \
    "xor %k[p3], %k[p3]\n\t" "xor %k[p4], %k[p4]\n\t" "xor %k[p5], %k[p5]\n\t"                           \
    "xor %k[p6], %k[p6]\n\t" "xor %k[p7], %k[p7]\n\t" "xor %k[p8], %k[p8]\n\t"                           \
    VD_STEP(y + 0, p0, p1, p2, p3, p4, p5, p6, p7, p8)                                                \
    VD_STEP(y + 8, p1, p2, p3, p4, p5, p6, p7, p8, p0)                                                \
    VD_STEP(y + 16, p2, p3, p4, p5, p6, p7, p8, p0, p1)                                               \
    VD_STEP(y + 24, p3, p4, p5, p6, p7, p8, p0, p1, p2)                                               \
    VD_STEP(y + 32, p4, p5, p6, p7, p8, p0, p1, p2, p3)                                               \
    VD_STEP(y + 40, p5, p6, p7, p8, p0, p1, p2, p3, p4)                                               \
    VD_STEP(y + 48, p6, p7, p8, p0, p1, p2, p3, p4, p5)                                               \
    VD_STEP(y + 56, p7, p8, p0, p1, p2, p3, p4, p5, p6)                                               \
    /* t = p8 p0 .. p7 (low to high), below 2m: store it, subtract m, and */                          \
    /* reload the stored limbs where that borrowed. */                                                \
    "mov %[p8], 0(%[f])\n\t" "mov %[p0], 8(%[f])\n\t" "mov %[p1], 16(%[f])\n\t" "mov %[p2], 24(%[f])\n\t" \
    "mov %[p3], 32(%[f])\n\t" "mov %[p4], 40(%[f])\n\t" "mov %[p5], 48(%[f])\n\t" "mov %[p6], 56(%[f])\n\t" \
    "sub 128(%[f]), %[p8]\n\t" "sbb 136(%[f]), %[p0]\n\t" "sbb 144(%[f]), %[p1]\n\t"                  \
    "sbb 152(%[f]), %[p2]\n\t" "sbb 160(%[f]), %[p3]\n\t" "sbb 168(%[f]), %[p4]\n\t"                  \
    "sbb 176(%[f]), %[p5]\n\t" "sbb 184(%[f]), %[p6]\n\t" "sbb $0, %[p7]\n\t"                         \
    "cmovc 0(%[f]), %[p8]\n\t" "cmovc 8(%[f]), %[p0]\n\t" "cmovc 16(%[f]), %[p1]\n\t"                 \
    "cmovc 24(%[f]), %[p2]\n\t" "cmovc 32(%[f]), %[p3]\n\t" "cmovc 40(%[f]), %[p4]\n\t"               \
    "cmovc 48(%[f]), %[p5]\n\t" "cmovc 56(%[f]), %[p6]\n\t"                                           \
    "mov %[p8], 0(%[f])\n\t" "mov %[p0], 8(%[f])\n\t" "mov %[p1], 16(%[f])\n\t" "mov %[p2], 24(%[f])\n\t" \
    "mov %[p3], 32(%[f])\n\t" "mov %[p4], 40(%[f])\n\t" "mov %[p5], 48(%[f])\n\t" "mov %[p6], 56(%[f])\n\t"
#define VD_FRAME_OPERANDS                                                                              \
    : [p0] "=&r"(p[0]), [p1] "=&r"(p[1]), [p2] "=&r"(p[2]), [p3] "=&r"(p[3]), [p4] "=&r"(p[4]),         \
      [p5] "=&r"(p[5]), [p6] "=&r"(p[6]), [p7] "=&r"(p[7]), [p8] "=&r"(p[8]), [lo] "=&r"(lo),           \
      [hi] "=&r"(hi), "=&d"(q)                                                                         \
    : [f] "r"(f)                                                                                       \
    : "cc", "memory"

// x = x y / R mod m.
inline void Mont8Mul(Mont8Frame *f) {
    Limb p[9], lo, hi, q;
    __asm__ volatile(VD_MONT8(64) VD_FRAME_OPERANDS);
}

// x = x x / R mod m.
inline void Mont8Square(Mont8Frame *f) {
    Limb p[9], lo, hi, q;
    __asm__ volatile(VD_MONT8(0) VD_FRAME_OPERANDS);
}

// x = x y / R mod m and x = x x / R mod m at 16 limbs (1024-bit moduli),
// written by scripts/make_mont16.py. The product is fused as at 8 limbs,
// but 17 limbs of running value do not fit in the registers: nine positions
// stay in registers and eight in the frame's spill area, and the positions
// rotate through those places from step to step. The square, most of a
// power's products, forms the whole 32-limb square in the frame (each cross
// product once) and then reduces it: about 390 limb products against 512.
#include "Crypt/BigNumMont16.inc"
#define VD_MONT16_OPERANDS                                                                             \
    : [p0] "=&r"(p[0]), [p1] "=&r"(p[1]), [p2] "=&r"(p[2]), [p3] "=&r"(p[3]), [p4] "=&r"(p[4]),         \
      [p5] "=&r"(p[5]), [p6] "=&r"(p[6]), [p7] "=&r"(p[7]), [p8] "=&r"(p[8]), [lo] "=&r"(lo),           \
      [h0] "=&r"(h[0]), [h1] "=&r"(h[1]), "=&d"(q)                                                     \
    : [f] "r"(f)                                                                                       \
    : "cc", "memory"
inline void Mont16Mul(Mont16Frame *f) {
    Limb p[9], lo, h[2], q;
    __asm__ volatile(VD_MONT16_MUL VD_MONT16_OPERANDS);
}

inline void Mont16Square(Mont16Frame *f) {
    Limb p[9], lo, h[2], q;
    __asm__ volatile(VD_MONT16_SQUARE VD_MONT16_OPERANDS);
}
#undef VD_MONT16_OPERANDS
#undef VD_MONT16_MUL
#undef VD_MONT16_SQUARE
#undef VD_MAC
#undef VD_ROW
#undef VD_STEP
#undef VD_MONT8
#undef VD_FRAME_OPERANDS
#else
inline void Mont8Mul(Mont8Frame *) {
    ASSERTMSG(false, "no assembly products on this processor");
}
inline void Mont8Square(Mont8Frame *) {
    ASSERTMSG(false, "no assembly products on this processor");
}
inline void Mont16Mul(Mont16Frame *) {
    ASSERTMSG(false, "no assembly products on this processor");
}
inline void Mont16Square(Mont16Frame *) {
    ASSERTMSG(false, "no assembly products on this processor");
}
#endif

// r = table[index], reading every entry. The known sizes gather in a local
// block, which the compiler keeps in registers instead of rewriting r in
// memory for every entry.
template <uint32_t N>
void SelectEntry(Limb *__restrict r, const Limb *__restrict table, uint32_t entries, uint32_t index,
                 uint32_t count) {
    const uint32_t n = N ? N : count;
    Limb local[N ? N : 1];
    Limb *v = N ? local : r;
    for (uint32_t j = 0; j < n; ++j)
        v[j] = 0;
    for (uint32_t e = 0; e < entries; ++e) {
        const Limb mask = Opaque(0 - ((static_cast<Limb>(e ^ index) - 1) >> 63));
        const Limb *entry = table + static_cast<size_t>(e) * n;
#pragma GCC unroll 32
        for (uint32_t j = 0; j < n; ++j)
            v[j] |= entry[j] & mask;
    }
    if constexpr (N != 0) {
        for (uint32_t j = 0; j < N; ++j)
            r[j] = local[j];
    }
}

// The window bits pos .. pos + width - 1 of the exponent (pos is public).
inline uint32_t ExponentBits(const uint32_t *e, uint32_t count, uint32_t pos, uint32_t width) {
    const uint32_t k = pos / 32;
    uint64_t v = e[k];
    if (k + 1 < count)
        v |= static_cast<uint64_t>(e[k + 1]) << 32;
    return static_cast<uint32_t>(v >> (pos % 32)) & ((1u << width) - 1);
}

// The width that costs least, in eighths of a product per limb: the
// products that fill the table, plus per window one product and a table
// scan (about 2^w / 8n of a product) for a secret exponent, or for a public
// one the product alone, skipped for one window in 2^w.
uint32_t WindowWidth(uint32_t bits, uint32_t limbs, bool secret) {
    uint32_t best = 1, bestCost = ~0u;
    for (uint32_t w = 1; w <= 6; ++w) {
        const uint32_t windows = (bits + w - 1) / w;
        const uint32_t perWindow = secret ? 8 * limbs + (1u << w) : 8 * limbs - (8 * limbs >> w);
        const uint32_t cost = windows * perWindow + 8 * limbs * ((1u << w) - 2);
        if (cost < bestCost) {
            best = w;
            bestCost = cost;
        }
    }
    return best;
}

struct PowerJob {
    Limb *table;     // 2^width entries
    const Limb *r2;  // R^2 mod m
    const uint32_t *exponent;
    uint32_t exponentCount, bits, width;
    bool secret;
};

// The products of a power through MontMul and MontSquare on the job's own
// running value and entry.
template <uint32_t N>
struct RowProducts {
    const Montgomery &mg;
    Limb *acc;    // in: base in Montgomery form; out: the power, plain
    Limb *entry;  // one entry
    void Mul(Limb *r, const Limb *a, const Limb *b) { MontMul<N>(r, a, b, mg); }
    void SquareAcc() { MontSquare<N>(acc, acc, mg); }
    void MulAccByEntry() { MontMul<N>(acc, acc, entry, mg); }
};

// The same through the frame of the 8- or 16-limb assembly, whose x and y
// are the running value and the entry.
template <uint32_t N, typename Frame, void (*FrameMul)(Frame *), void (*FrameSquare)(Frame *)>
struct FrameProducts {
    Frame &f;
    Limb *acc = f.x;
    Limb *entry = f.y;
    void Mul(Limb *r, const Limb *a, const Limb *b) {
        for (uint32_t j = 0; j < N; ++j) {
            const Limb aj = a[j], bj = b[j];  // a or b may be x or y
            f.x[j] = aj;
            f.y[j] = bj;
        }
        FrameMul(&f);
        for (uint32_t j = 0; j < N; ++j)
            r[j] = f.x[j];
    }
    void SquareAcc() { FrameSquare(&f); }
    void MulAccByEntry() { FrameMul(&f); }
};
using Frame8Products = FrameProducts<8, Mont8Frame, Mont8Mul, Mont8Square>;
using Frame16Products = FrameProducts<16, Mont16Frame, Mont16Mul, Mont16Square>;

template <uint32_t N, typename Products>
void MontPower(const PowerJob &job, Products &&p, uint32_t count) {
    const uint32_t n = N ? N : count;
    const uint32_t entries = 1u << job.width;
    Limb *table = job.table, *acc = p.acc, *entry = p.entry;
    // table[1] = base R mod m (first: Mul may reuse the running value's
    // storage), table[0] = R mod m (the Montgomery 1).
    p.Mul(table + n, acc, job.r2);
    for (uint32_t j = 0; j < n; ++j)
        entry[j] = j == 0;
    p.Mul(table, job.r2, entry);
    for (uint32_t e = 2; e < entries; ++e)
        p.Mul(table + e * n, table + (e - 1) * n, table + n);

    const uint32_t w = job.width;
    const uint32_t windows = (job.bits + w - 1) / w;
    uint32_t pos = job.bits;
    if (windows == 0) {
        for (uint32_t j = 0; j < n; ++j)
            acc[j] = table[j];
    } else {
        const uint32_t first = job.bits - (windows - 1) * w;
        pos -= first;
        const uint32_t index = ExponentBits(job.exponent, job.exponentCount, pos, first);
        if (job.secret) {
            SelectEntry<N>(acc, table, entries, index, n);
        } else {
            for (uint32_t j = 0; j < n; ++j)
                acc[j] = table[index * n + j];
        }
    }
    while (pos > 0) {
        pos -= w;
        for (uint32_t s = 0; s < w; ++s)
            p.SquareAcc();
        const uint32_t index = ExponentBits(job.exponent, job.exponentCount, pos, w);
        if (job.secret) {
            SelectEntry<N>(entry, table, entries, index, n);
            p.MulAccByEntry();
        } else if (index != 0) {
            for (uint32_t j = 0; j < n; ++j)
                entry[j] = table[index * n + j];
            p.MulAccByEntry();
        }
    }
    // Out of Montgomery form: multiply by plain 1.
    for (uint32_t j = 0; j < n; ++j)
        entry[j] = j == 0;
    p.MulAccByEntry();
}

// A power through the assembly of one size: the frame holds the running
// value, the entry and the modulus, and is wiped afterwards.
template <uint32_t N, typename Frame, typename Products>
void FramePower(const PowerJob &job, const Montgomery &mg, Limb *acc) {
    Frame frame;
    for (uint32_t j = 0; j < N; ++j) {
        frame.x[j] = acc[j];
        frame.m[j] = mg.m[j];
    }
    frame.inverse = mg.inverse;
    MontPower<N>(job, Products{frame}, N);
    for (uint32_t j = 0; j < N; ++j)
        acc[j] = frame.x[j];
    PlatWipe(&frame, sizeof(frame));
}

void WordsToLimbs(Limb *limbs, uint32_t n, const uint32_t *words, uint32_t count) {
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t lo = 2 * k < count ? words[2 * k] : 0;
        const uint32_t hi = 2 * k + 1 < count ? words[2 * k + 1] : 0;
        limbs[k] = (static_cast<Limb>(hi) << 32) | lo;
    }
}

void ModExpMontgomery(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus, bool secret) {
    const uint32_t words = modulus.count;
    const uint32_t n = (words + 1) / 2;
    // A secret exponent's leading zero bits are worked through like any
    // others (each window of them multiplies by the table's 1).
    const uint32_t bits = exponent.count == 0 ? 0
                          : secret        ? exponent.count * 32
                                          : exponent.count * 32 - TopZeroBits(exponent.words[exponent.count - 1]);
    const uint32_t width = WindowWidth(bits, n, secret);
    const uint32_t entries = 1u << width;

    LimbBlock limbs(static_cast<size_t>(n) * (4 + entries) + 2 * n + 1);
    Limb *m = limbs.Take(n), *r2 = limbs.Take(n), *acc = limbs.Take(n), *entry = limbs.Take(n);
    Limb *table = limbs.Take(static_cast<size_t>(n) * entries);
    Montgomery mg{m, 0, n, limbs.Take(2 * n + 1)};
    WordsToLimbs(m, n, modulus.words, words);
    mg.inverse = NegativeInverse(m[0]);

    {
        // R^2 mod m and the base below m, through the division (which sees
        // only the public modulus and the base, never the exponent).
        Scratch scratch((4 * n + 1) + 2 * (words + 1));
        BigNum power, reduced;
        scratch.Lend(&power, 4 * n + 1);
        scratch.Lend(&reduced, words + 1);
        BigNumSetBitRange(&power, 128 * n, 1);
        BigNumMod(&reduced, power, modulus);
        WordsToLimbs(r2, n, reduced.words, reduced.count);
        if (BigNumCompare(base, modulus) >= 0) {
            BigNumMod(&reduced, base, modulus);
            WordsToLimbs(acc, n, reduced.words, reduced.count);
        } else {
            WordsToLimbs(acc, n, base.words, base.count);
        }
    }

    const PowerJob job{table, r2, exponent.words, exponent.count, bits, width, secret};
    if (n == 8 && g_useAdx) {
        FramePower<8, Mont8Frame, Frame8Products>(job, mg, acc);
    } else if (n == 16 && g_useAdx) {
        FramePower<16, Mont16Frame, Frame16Products>(job, mg, acc);
    } else {
        switch (n) {
        case 8:
            MontPower<8>(job, RowProducts<8>{mg, acc, entry}, n);
            break;
        case 16:
            MontPower<16>(job, RowProducts<16>{mg, acc, entry}, n);
            break;
        case 32:
            MontPower<32>(job, RowProducts<32>{mg, acc, entry}, n);
            break;
        default:
            MontPower<0>(job, RowProducts<0>{mg, acc, entry}, n);
            break;
        }
    }

    // Written last: r may be any of the operands.
    r->count = 0;
    Reserve(r, words);
    for (uint32_t k = 0; k < words; ++k)
        r->words[k] = static_cast<uint32_t>(acc[k / 2] >> (32 * (k % 2)));
    r->count = words;
    Normalise(r);
}

}  // namespace

namespace {

void ModExp(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus, bool secret) {
    ASSERT(r);
    ASSERT(modulus.count != 0 && IsNormalised(modulus));
    ASSERT(IsNormalised(exponent));
    ASSERT(IsNormalised(base));
    if (modulus.words[0] & 1)
        ModExpMontgomery(r, base, exponent, modulus, secret);
    else
        ModExpScaled(r, base, exponent, modulus);
}

}  // namespace

void BigNumModExp(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus) {
    ModExp(r, base, exponent, modulus, true);
}

void BigNumModExpPublic(BigNum *r, const BigNum &base, const BigNum &exponent, const BigNum &modulus) {
    ModExp(r, base, exponent, modulus, false);
}

bool BigNumUseAdx(bool use) {
    const bool previous = g_useAdx;
    g_useAdx = use && kHaveAdx;
    return previous;
}

bool BigNumAdxAvailable() {
    return kHaveAdx;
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
