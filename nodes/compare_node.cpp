/*
 * Compare node: a text test (types 0 and 1) or a numeric test (types 2 to 8) on one event value,
 * with one option table serving both the page's select and the node's name.
 */
#include "filter_nodes.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace luma::nodes {

namespace {

struct CompareType {
    const char* option_key;
    const char* name_key;
};

// Indexed by type_: the order must match the select options and the numbers compare_passes
// switches on; only Between takes a third name argument.
constexpr std::array<CompareType, 9> types{{
    {"CompareNode.Is", "CompareNode.IsName.%1.%2"},
    {"CompareNode.IsNot", "CompareNode.IsNotName.%1.%2"},
    {"CompareNode.Equal", "CompareNode.EqualName.%1.%2"},
    {"CompareNode.NotEqual", "CompareNode.NotEqualName.%1.%2"},
    {"CompareNode.Gt", "CompareNode.GtName.%1.%2"},
    {"CompareNode.Gte", "CompareNode.GteName.%1.%2"},
    {"CompareNode.Lt", "CompareNode.LtName.%1.%2"},
    {"CompareNode.Lte", "CompareNode.LteName.%1.%2"},
    {"CompareNode.Between", "CompareNode.BetweenName.%1.%2.%3"},
}};

// strtod in the classic locale, whatever the process locale is: "1.5" is one and a half
// for every user.
double classic_number(const char* text)
{
    // Created on the first call and kept for the rest of the process.
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // Text that starts with no number reads as 0, and trailing characters are ignored, so "3 px"
    // reads as 3.
    return strtod_l(text, nullptr, classic);
}

} // namespace

bool compare_passes(uint32_t type, const char* value, const QByteArray& text, double a, double b)
{
    // Types 0 and 1 compare the raw text: 0 passes on a match, 1 on a mismatch. Example: type 1,
    // value "on", text "off" gives (false) == (false), so it passes.
    if (type <= 1)
        return (text == value) == (type == 0);
    // A NaN value fails every numeric test except NotEqual, which it always passes.
    const double x = classic_number(value);
    switch (type) {
    case 2: return x == a;
    case 3: return x != a;
    case 4: return x > a;
    case 5: return x >= a;
    case 6: return x < a;
    case 7: return x <= a;
    // Both bounds are inclusive; with a greater than b nothing passes.
    case 8: return a <= x && x <= b;
    default: return false;
    }
}

void CompareNode::name(char* buffer)
{
    // An out-of-range type leaves the buffer untouched.
    if (type_ >= types.size())
        return;
    luma_tr* text = luma_plugin_tr_arg(host(), types[type_].name_key);
    luma_tr_str(text, property_.constData());
    if (type_ <= 1) {
        luma_tr_str(text, value_.constData());
    } else {
        luma_tr_float(text, a_);
        if (type_ == 8)
            luma_tr_float(text, b_);
    }
    luma_tr_end_str(text, buffer);
}

void CompareNode::build(luma_ui* ui)
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    property_ = lui_text(ui, "!property", nullptr, tr("CompareNode.Property"));
    const char* options[types.size()];
    for (size_t i = 0; i < types.size(); ++i)
        options[i] = tr(types[i].option_key);
    type_ = uint32_t(lui_select(ui, "comparetype", nullptr, options, nullptr, types.size(), 0));
    // Only the fields the chosen type uses are read; the others keep whatever they held before.
    if (type_ <= 1) {
        value_ = lui_text(ui, "!value", nullptr, "value");
    } else if (type_ <= 7) {
        a_ = lui_float(ui, "!num a", nullptr, 0, -unbounded, unbounded);
    } else if (type_ == 8) {
        lui_start_columns(ui, nullptr);
        a_ = lui_float(ui, "!num a", nullptr, 0, -unbounded, unbounded);
        lui_label(ui, nullptr, tr("CompareNode.And"));
        b_ = lui_float(ui, "!num b", nullptr, 0, -unbounded, unbounded);
        lui_end_columns(ui);
    }
    refresh_name();
}

void CompareNode::on_event(luma_event* event)
{
    const char* value = luma_event_get(event, property_.constData());
    // An event without the property key ends here just like one that fails the test.
    if (value && compare_passes(type_, value, value_, a_, b_))
        to_children(event);
}

} // namespace luma::nodes
