/*
 * Parses XML property lists with pugixml, refusing any document nested deeper than kHoechstTiefe,
 * and gathers an element's character data. Both walks move through child, sibling and parent links
 * instead of recursing, so stack use stays flat whatever the input.
 */
#include "Sortello.Kern/Plist.h"

namespace Sortello::Kern::Plist {

namespace {

// Whether some element lies more than grenze levels deep (a top element is level 1), walked
// iteratively.
bool ZuTief(const pugi::xml_node& dokument, int grenze) {
    int tiefe = 1;
    pugi::xml_node k = dokument.first_child();
    while (k) {
        if (k.first_child()) {
            k = k.first_child();
            // Text inside the deepest element adds no level.
            if (++tiefe > grenze && k.type() == pugi::node_element) return true;
            continue;
        }
        // Climbing back up drops one level per parent and stops at the document node, which ends
        // the walk.
        while (k && !k.next_sibling() && k != dokument) {
            k = k.parent();
            --tiefe;
        }
        if (!k || k == dokument) break;
        k = k.next_sibling();
    }
    return false;
}

} // namespace

bool Laden(pugi::xml_document& dok, std::string_view bytes) {
    if (!dok.load_buffer(bytes.data(), bytes.size(), pugi::parse_default)) return false;
    if (ZuTief(dok, kHoechstTiefe)) {
        // Reset so that a refused document leaves dok empty.
        dok.reset();
        return false;
    }
    return true;
}

std::string Text(const pugi::xml_node& knoten) {
    std::string text;
    pugi::xml_node k = knoten.first_child();
    while (k) {
        if (k.type() == pugi::node_pcdata || k.type() == pugi::node_cdata) text += k.value();
        if (k.type() == pugi::node_element && k.first_child()) {
            k = k.first_child();
            continue;
        }
        while (k && !k.next_sibling() && k != knoten) k = k.parent();
        if (!k || k == knoten) break;
        k = k.next_sibling();
    }
    return text;
}

} // namespace Sortello::Kern::Plist
