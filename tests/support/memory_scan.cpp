/*
 * Draws random secrets into a private mapping and searches a process's memory for pieces of them.
 * Each form is cut into short anchor blocks when it is added. A run then walks the process's
 * mappings, reads them chunk by chunk into one buffer and searches each chunk: a table of byte
 * pairs rejects positions cheaply, an anchor match comes next, and a full piece around the anchor
 * sets the form's flag. The forms only point at their bytes, so the arena must outlive the scan,
 * and its range has to be passed as left out when a process scans itself.
 */
#include "memory_scan.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orva::test {
namespace {

constexpr std::size_t CHUNK = 4 << 20;
// The widest form drawn here is UTF-32, where a piece takes 12 * 4 = 48 bytes.
constexpr std::size_t OVERLAP = 256;  // longer than any piece
// Larger mappings are a sanitizer's shadow and reserve, no data.
constexpr std::uintptr_t LARGEST_MAPPING = std::uintptr_t{1} << 30;

void* map_anonymous(std::size_t size) {
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

// Writes one or two bytes and returns the position after them, so c must be below 0x800. U+043A
// becomes 0xD0 0xBA: 0x43A >> 6 is 0x10, and the low six bits are 0x3A.
std::uint8_t* put_utf8(char32_t c, std::uint8_t* out) {
    if (c < 0x80) {
        *out++ = static_cast<std::uint8_t>(c);
    } else {
        *out++ = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        *out++ = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

SecretArena::SecretArena(std::size_t bytes)
    : base_(static_cast<std::uint8_t*>(map_anonymous(bytes))), size_(bytes) {}

SecretArena::~SecretArena() {
    if (base_ != nullptr) {
        // Unlike a plain memset just before the unmapping, sodium_memzero is not optimised away.
        sodium_memzero(base_, size_);
        ::munmap(base_, size_);
    }
}

void* SecretArena::take_bytes(std::size_t size, std::size_t alignment) {
    // Rounds up to the next multiple of the alignment: 13 bytes used with alignment 8 gives (13 +
    // 7) / 8 * 8 = 16. Aligning the offset is enough because the mapping itself starts on a page.
    // A refused request leaves used_ as it was.
    const std::size_t at = (used_ + alignment - 1) / alignment * alignment;
    if (base_ == nullptr || at + size > size_) {
        return nullptr;
    }
    used_ = at + size;
    return base_ + at;
}

const char* Secret::part(SecretArena& arena, std::size_t from, std::size_t to) const {
    // Positions count characters, not bytes. The offsets have chars + 1 entries, so `to` may equal
    // chars and `from` must not exceed it.
    const std::size_t begin = utf8_form.starts[from];
    const std::size_t size = utf8_form.starts[to] - begin;
    char* copy = arena.take<char>(size + 1);
    if (copy == nullptr) {
        return "";
    }
    std::memcpy(copy, utf8 + begin, size);
    copy[size] = '\0';
    return copy;
}

Secret draw_secret(SecretArena& arena, std::string_view name, std::u32string_view alphabet,
                   std::size_t count) {
    auto* utf8 = arena.take<std::uint8_t>(count * 2 + 1);
    auto* utf16 = arena.take<std::uint8_t>(count * 2);
    auto* starts8 = arena.take<std::size_t>(count + 1);
    auto* starts16 = arena.take<std::size_t>(count + 1);
    auto* utf32 = arena.take<std::uint8_t>(count * 4);
    auto* starts32 = arena.take<std::size_t>(count + 1);
    // Checking the last request covers them all: none before it is larger, and used_ never goes
    // back, so if this one fits, the earlier ones did too. The empty forms returned here have no
    // characters and get no anchors.
    if (starts32 == nullptr || sodium_init() < 0) {
        return Secret{"", 0, {}, {}, {}};
    }
    std::uint8_t* at = utf8;
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t c =
            alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
        starts8[i] = static_cast<std::size_t>(at - utf8);
        at = put_utf8(c, at);
        starts16[i] = 2 * i;
        utf16[2 * i] = static_cast<std::uint8_t>(c & 0xFF);
        utf16[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        starts32[i] = 4 * i;
        for (int byte = 0; byte < 4; ++byte) {
            utf32[4 * i + byte] = static_cast<std::uint8_t>(c >> (8 * byte) & 0xFF);
        }
    }
    const auto utf8_size = static_cast<std::size_t>(at - utf8);
    starts8[count] = utf8_size;
    starts16[count] = 2 * count;
    starts32[count] = 4 * count;
    *at = 0;
    const std::string prefix(name);
    return Secret{reinterpret_cast<const char*>(utf8), utf8_size,
                  SecretForm{prefix + " (UTF-8)", utf8, utf8_size, starts8, count},
                  SecretForm{prefix + " (UTF-16)", utf16, 2 * count, starts16, count},
                  SecretForm{prefix + " (UTF-32)", utf32, 4 * count, starts32, count}};
}

SecretForm bytes_form(SecretArena& arena, std::string name, const std::uint8_t* bytes,
                      std::size_t size) {
    auto* starts = arena.take<std::size_t>(size + 1);
    for (std::size_t i = 0; starts != nullptr && i <= size; ++i) {
        starts[i] = i;
    }
    // Without room for the offsets the form counts as empty, so that a scan never follows the null
    // starts.
    return SecretForm{std::move(name), bytes, starts == nullptr ? 0 : size, starts,
                      starts == nullptr ? 0 : size};
}

MemoryScan::MemoryScan(std::vector<SecretForm> forms, std::vector<Range> left_out)
    : left_out_(std::move(left_out)),
      buffer_(static_cast<std::uint8_t*>(map_anonymous(CHUNK + OVERLAP))) {
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer_);
    // The buffer holds copies of whatever was just read, so scanning it would report secrets that
    // came from elsewhere. Having its own mapping gives it an exact range to leave out.
    left_out_.emplace_back(begin, begin + CHUNK + OVERLAP);
    for (SecretForm& form : forms) {
        add(std::move(form));
    }
}

MemoryScan::~MemoryScan() {
    if (buffer_ != nullptr) {
        ::munmap(buffer_, CHUNK + OVERLAP);
    }
}

void MemoryScan::add(SecretForm form) {
    // Every piece of SECRET_PIECE characters holds one whole block of half as
    // many characters that starts at a multiple of that half: the anchors.
    constexpr std::size_t HALF = SECRET_PIECE / 2;
    const std::size_t f = forms_.size();
    // With pieces of 12 the anchors are characters 0-5, 6-11, 12-17 and so on. A piece starting at
    // character 5 covers 5-16 and so holds the anchor at 6. A form shorter than a piece gets no
    // anchors and can never be found.
    for (std::size_t c = 0; form.chars >= SECRET_PIECE && c + HALF <= form.chars; c += HALF) {
        const std::uint8_t* anchor = form.bytes + form.starts[c];
        // The low byte comes first, and search() must build its index in the same way.
        first_two_[anchor[0] | (anchor[1] << 8)] = 1;
        anchors_.push_back({f, c});
    }
    forms_.push_back(std::move(form));
}

std::optional<std::set<std::string>> MemoryScan::run(pid_t pid) {
    const std::string proc = pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
    found_.assign(forms_.size(), false);
    bytes_read_ = 0;
    const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0 || buffer_ == nullptr) {
        if (mem >= 0) {
            ::close(mem);
        }
        return std::nullopt;
    }
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        const auto dash = range.find('-');
        const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (perms[0] == 'r' && end - begin <= LARGEST_MAPPING) {
            scan_range(mem, begin, end);
        }
    }
    ::close(mem);
    // Tells a process whose memory gave nothing to read from one that was read and held no secret,
    // which gives an empty set.
    if (bytes_read_ == 0) {
        return std::nullopt;
    }
    std::set<std::string> names;
    for (std::size_t f = 0; f < forms_.size(); ++f) {
        if (found_[f]) {
            names.insert(forms_[f].name);
        }
    }
    return names;
}

void MemoryScan::scan_range(int mem, std::uintptr_t begin, std::uintptr_t end) {
    for (const auto& [skip_begin, skip_end] : left_out_) {
        // Both ranges exclude their end. Leaving 0x2000-0x3000 out of 0x1000-0x5000 scans
        // 0x1000-0x2000 and 0x3000-0x5000, each checked again against every range left out.
        if (skip_begin < end && begin < skip_end) {  // read around it
            if (begin < skip_begin) {
                scan_range(mem, begin, skip_begin);
            }
            if (skip_end < end) {
                scan_range(mem, skip_end, end);
            }
            return;
        }
    }
    std::size_t kept = 0;  // bytes carried over from the previous chunk
    for (std::uintptr_t at = begin; at < end;) {
        const std::size_t want = std::min<std::uintptr_t>(CHUNK, end - at);
        // New bytes go behind the kept ones, which is why the buffer is CHUNK + OVERLAP long. A
        // short read is fine, as `at` moves on by what came.
        const ssize_t n = ::pread(mem, buffer_ + kept, want, static_cast<off_t>(at));
        if (n <= 0) {
            return;  // not readable after all ([vvar] and the like)
        }
        bytes_read_ += static_cast<std::size_t>(n);
        const std::size_t total = kept + static_cast<std::size_t>(n);
        search(total);
        at += static_cast<std::uintptr_t>(n);
        // A piece across the border is found in the next round.
        kept = std::min(OVERLAP, total);
        // Source and target can overlap when little was read, so memcpy would not do: with 300
        // bytes in all, bytes 44-299 move to 0-255.
        std::memmove(buffer_, buffer_ + total - kept, kept);
    }
}

// Uninstrumented: under AddressSanitizer every byte read would be checked.
[[gnu::no_sanitize_address]] void MemoryScan::search(std::size_t size) {
    constexpr std::size_t HALF = SECRET_PIECE / 2;
    const std::uint8_t* bytes = buffer_;
    const std::uint8_t* filter = first_two_.data();
    // Stops one short because the filter needs two bytes. It can only rule positions out; a pair
    // that passes is still compared with each anchor in full.
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (filter[bytes[i] | (bytes[i + 1] << 8)] == 0) {
            continue;
        }
        for (const Anchor& a : anchors_) {
            const SecretForm& form = forms_[a.form];
            const std::size_t anchor_at = form.starts[a.first_char];
            const std::size_t anchor_size = form.starts[a.first_char + HALF] - anchor_at;
            if (i + anchor_size > size ||
                std::memcmp(bytes + i, form.bytes + anchor_at, anchor_size) != 0) {
                continue;
            }
            // A piece of SECRET_PIECE characters around the anchor, all of it here.
            const std::size_t last = std::min(a.first_char, form.chars - SECRET_PIECE);
            // Pieces holding the whole anchor start between first and last. For the anchor at 6 in
            // a form of 16 characters these are 0 and min(6, 16 - 12) = 4. The subtraction for
            // last cannot wrap, since only forms of at least SECRET_PIECE characters have anchors.
            const std::size_t first =
                a.first_char + HALF >= SECRET_PIECE ? a.first_char + HALF - SECRET_PIECE : 0;
            for (std::size_t s = first; s <= last; ++s) {
                const std::size_t back = anchor_at - form.starts[s];
                const std::size_t length = form.starts[s + SECRET_PIECE] - form.starts[s];
                // The piece may begin before i, so both its ends are checked against the buffer
                // before the compare.
                if (back <= i && i - back + length <= size &&
                    std::memcmp(bytes + i - back, form.bytes + form.starts[s], length) == 0) {
                    found_[a.form] = true;
                }
            }
        }
    }
}

}  // namespace orva::test
