/*
 * Two small holders for strings that keep a find light. GeteilterText is an unchangeable string
 * behind one pointer, shared by every copy through an atomic count kept in the same heap block;
 * the last holder to let go deletes it. OptionalerText owns its string alone through a unique_ptr,
 * where a null pointer means no value, and a copy duplicates the string. Both read like
 * std::string and std::optional<std::string>, and they compare and join with ordinary strings.
 */
#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace Sortello::Kern {

// A text that many finds share (their folder's place, their drive): one copy per folder
// instead of one per find. Reads like a const std::string; never changed in place.
class GeteilterText {
public:
    // There is no block; Text() then gives the shared static empty string, so this equals any
    // empty text.
    GeteilterText() = default;
    // The new block starts with a count of 1, held by this object.
    GeteilterText(std::string text) : block_(new Block{{1}, std::move(text)}) {}
    GeteilterText(const char* text) : GeteilterText(std::string(text)) {}
    GeteilterText(std::string_view text) : GeteilterText(std::string(text)) {}
    GeteilterText(const GeteilterText& o) noexcept : block_(o.block_) {
        // A relaxed increment is enough, because the text being copied already holds a reference
        // that keeps the block alive.
        if (block_) block_->zaehler.fetch_add(1, std::memory_order_relaxed);
    }
    GeteilterText(GeteilterText&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    // The parameter is taken by value, so copy and move assignment are a swap. The old block is
    // let go when o is destroyed, which also covers assigning to itself.
    GeteilterText& operator=(GeteilterText o) noexcept {
        std::swap(block_, o.block_);
        return *this;
    }
    ~GeteilterText() {
        // acq_rel makes the holder that drops the count from 1 see every other holder's use before
        // it deletes the block.
        if (block_ && block_->zaehler.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    }

    const std::string& Text() const { return block_ ? block_->text : Leer(); }
    operator const std::string&() const { return Text(); }
    operator std::string_view() const { return Text(); }

    bool empty() const { return Text().empty(); }
    std::size_t size() const { return Text().size(); }
    const char* data() const { return Text().data(); }
    const char* c_str() const { return Text().c_str(); }

    friend bool operator==(const GeteilterText& a, const GeteilterText& b) {
        // Copies of one block compare equal without comparing text. Separate blocks with the same
        // text are still equal.
        return a.block_ == b.block_ || a.Text() == b.Text();
    }
    template <typename T>
        requires(std::convertible_to<const T&, std::string_view> && !std::same_as<T, GeteilterText>)
    friend bool operator==(const GeteilterText& a, const T& b) {
        return std::string_view(a.Text()) == std::string_view(b);
    }
    friend auto operator<=>(const GeteilterText& a, const GeteilterText& b) { return a.Text() <=> b.Text(); }

    friend std::string operator+(const GeteilterText& a, std::string_view b) { return Verbunden(a.Text(), b); }
    friend std::string operator+(std::string_view a, const GeteilterText& b) { return Verbunden(a, b.Text()); }
    friend std::string operator+(const GeteilterText& a, const char* b) { return Verbunden(a.Text(), b); }
    friend std::string operator+(const char* a, const GeteilterText& b) { return Verbunden(a, b.Text()); }
    friend std::string operator+(const GeteilterText& a, const std::string& b) { return Verbunden(a.Text(), b); }
    friend std::string operator+(const std::string& a, const GeteilterText& b) { return Verbunden(a, b.Text()); }
    // An rvalue string is appended to in place and moved out, with no separate result string.
    friend std::string operator+(std::string&& a, const GeteilterText& b) { return std::move(a.append(b.Text())); }
    friend std::ostream& operator<<(std::ostream& aus, const GeteilterText& t) { return aus << t.Text(); }

private:
    static const std::string& Leer() {
        // A function-local static, so the empty reference stays valid for every holder without a
        // block.
        static const std::string leer;
        return leer;
    }
    static std::string Verbunden(std::string_view a, std::string_view b) {
        std::string s;
        s.reserve(a.size() + b.size());
        s.append(a).append(b);
        return s;
    }
    // One pointer, not a shared_ptr's two: a find holds two of these.
    struct Block {
        std::atomic<long> zaehler;
        // Const so that copies can share the text: no holder can change what the others read.
        const std::string text;
    };
    Block* block_ = nullptr;
};

// An optional text that is usually absent: one pointer instead of a whole std::string and
// its flag. Reads like a std::optional<std::string>.
class OptionalerText {
public:
    OptionalerText() = default;
    OptionalerText(std::nullopt_t) {}
    OptionalerText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
    OptionalerText(const char* text) : OptionalerText(std::string(text)) {}
    // Makes a copy only when the optional holds a value.
    OptionalerText(const std::optional<std::string>& text) {
        if (text) text_ = std::make_unique<std::string>(*text);
    }
    // Each OptionalerText owns its own string, so a copy allocates a new one.
    OptionalerText(const OptionalerText& o) : text_(o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr) {}
    OptionalerText(OptionalerText&&) noexcept = default;
    OptionalerText& operator=(const OptionalerText& o) {
        if (this != &o) text_ = o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr;
        return *this;
    }
    OptionalerText& operator=(OptionalerText&&) noexcept = default;

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    const std::string& value() const {
        // Throws std::bad_optional_access when there is no value, as std::optional does.
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    std::string value_or(std::string_view sonst) const { return text_ ? *text_ : std::string(sonst); }
    void reset() { text_.reset(); }
    operator std::optional<std::string>() const {
        return text_ ? std::optional<std::string>(*text_) : std::nullopt;
    }

    friend bool operator==(const OptionalerText& a, const OptionalerText& b) {
        // Equal when both are absent, or both are present with the same text.
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const OptionalerText& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const OptionalerText& a, std::nullopt_t) { return !a.has_value(); }
    template <typename T>
        requires(std::convertible_to<const T&, std::string_view> && !std::same_as<T, OptionalerText>)
    friend bool operator==(const OptionalerText& a, const T& b) {
        // An absent text never equals any string, not even an empty one.
        return a.has_value() && std::string_view(*a) == std::string_view(b);
    }

private:
    std::unique_ptr<std::string> text_;
};

} // namespace Sortello::Kern
