#pragma once
#include "Sortello.Kern/Fund.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sortello::Kern {

// Path -> why that copy can go, in exact path order (std::string order), one entry per path.
// A copy's path is shared with its find, and a group's copies mostly share a handful of
// reasons: each entry holds a reference to its path and the number of its reason.
class Vorschlaege {
public:
    struct Eintrag {
        std::shared_ptr<const std::string> pfad;
        uint32_t grund = 0;  // index in the reasons
    };

    // Yields (path, reason) in path order.
    class Iterator {
    public:
        using value_type = std::pair<const std::string&, const std::string&>;
        Iterator(std::vector<Eintrag>::const_iterator it, const std::vector<std::string>* gruende)
            : it_(it), gruende_(gruende) {}
        value_type operator*() const { return {*it_->pfad, (*gruende_)[it_->grund]}; }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iterator& b) const { return it_ == b.it_; }

    private:
        std::vector<Eintrag>::const_iterator it_;
        const std::vector<std::string>* gruende_;
    };

    Vorschlaege() = default;
    // Built by hand: paths as text.
    Vorschlaege(const std::map<std::string, std::string>& karte);
    // A repeated path: the last one given wins.
    Vorschlaege(std::initializer_list<std::pair<const std::string, std::string>> liste);
    // Entries sorted by path without repeats; each grund an index in gruende.
    Vorschlaege(std::vector<Eintrag> eintraege, std::vector<std::string> gruende);

    std::size_t size() const { return eintraege_.size(); }
    bool empty() const { return eintraege_.empty(); }
    bool contains(std::string_view pfad) const { return Grund(pfad) != nullptr; }
    // Why the copy at pfad can go; nullptr when it stays.
    const std::string* Grund(std::string_view pfad) const;
    // Adds or replaces the entry of one path.
    void Setzen(const FundPtr& fund, std::string_view grund);
    void Setzen(const std::string& pfad, std::string_view grund);

    Iterator begin() const { return {eintraege_.begin(), &gruende_}; }
    Iterator end() const { return {eintraege_.end(), &gruende_}; }

    std::map<std::string, std::string> Karte() const;

private:
    void Eintragen(std::shared_ptr<const std::string> pfad, std::string_view grund);
    uint32_t Nummer(std::string_view grund);

    std::vector<Eintrag> eintraege_;
    std::vector<std::string> gruende_;
};

} // namespace Sortello::Kern
