/*
 * Implements the filter tree's value operations (emptiness, column lookup, removal, renumbering),
 * its one-line text form, UTF-8 LIKE matching and the record matcher. FilterMatcher's constructor
 * walks the FilterGroup tree once and builds a parallel Node tree. Each condition's value is
 * converted once into the bound column's stored encoding by passing it through a scratch probe
 * column. Matches then walks that Node tree for each record, reading the column by its tag and
 * falling back to Value comparison for records tagged Other and for values that did not fit. The
 * matcher keeps raw column pointers, so those columns must stay alive while it is used.
 */
#include "grid/filter_condition.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "data/value_column.h"
#include "grid/record_ranking.h"

namespace rowdesk {

// --- FilterGroup ---

bool FilterGroup::Empty() const {
  // Recursive: a group holding only empty nested groups counts as empty too, so it holds every
  // row.
  return items.empty() &&
         std::all_of(groups.begin(), groups.end(), [](const FilterGroup& g) { return g.Empty(); });
}

// Stops at the first item or nested group that mentions the column.
bool FilterGroup::RefersTo(int column) const {
  return std::any_of(items.begin(), items.end(),
                     [&](const FilterItem& item) { return item.column == column; }) ||
         std::any_of(groups.begin(), groups.end(),
                     [&](const FilterGroup& group) { return group.RefersTo(column); });
}

// The join is kept even when the result ends up empty. A nested group with items left stays
// nested, e.g. {A=1 AND (B=2 OR A=3)} without A gives {(B=2)}.
FilterGroup FilterGroup::Without(int column) const {
  FilterGroup result;
  result.join = join;
  for (const FilterItem& item : items) {
    if (item.column != column) result.items.push_back(item);
  }
  for (const FilterGroup& group : groups) {
    FilterGroup kept = group.Without(column);
    if (!kept.Empty()) result.groups.push_back(std::move(kept));
  }
  return result;
}

// Items of a group come before its nested groups, e.g. items on 2 and 0 with a nested group on 0
// and 5 give {2, 0, 5}.
std::vector<int> FilterGroup::Columns() const {
  std::vector<int> columns;
  auto add = [&](int column) {
    if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
      columns.push_back(column);
    }
  };
  for (const FilterItem& item : items) add(item.column);
  for (const FilterGroup& group : groups) {
    for (int column : group.Columns()) add(column);
  }
  return columns;
}

// Example with newIndexOf {1, -1, 0}: an item on 0 moves to 1, an item on 1 is dropped, an item on
// 2 moves to 0, and an item on 5 is dropped as out of range.
void FilterGroup::RenumberColumns(const std::vector<int>& newIndexOf) {
  std::vector<FilterItem> kept;
  for (FilterItem& item : items) {
    // The range check comes before indexing, so a negative or too-large column is dropped rather
    // than read past the vector.
    if (item.column < 0 || static_cast<std::size_t>(item.column) >= newIndexOf.size()) continue;
    item.column = newIndexOf[static_cast<std::size_t>(item.column)];
    // A mapped value of -1 marks a column that went away.
    if (item.column >= 0) kept.push_back(std::move(item));
  }
  items = std::move(kept);
  std::vector<FilterGroup> keptGroups;
  for (FilterGroup& group : groups) {
    group.RenumberColumns(newIndexOf);
    // A nested group whose items were all dropped goes too. The root itself may end empty.
    if (!group.Empty()) keptGroups.push_back(std::move(group));
  }
  groups = std::move(keptGroups);
}

void FilterGroup::SetColumn(int column) {
  for (FilterItem& item : items) item.column = column;
  for (FilterGroup& group : groups) group.SetColumn(column);
}

// --- Text ---

const char* FilterOperatorText(FilterOperator op) {
  // Every enumerator has a case, so "?" comes only from a value outside the enum.
  switch (op) {
    case FilterOperator::Equal:
      return "=";
    case FilterOperator::NotEqual:
      return "<>";
    case FilterOperator::Less:
      return "<";
    case FilterOperator::LessOrEqual:
      return "<=";
    case FilterOperator::Greater:
      return ">";
    case FilterOperator::GreaterOrEqual:
      return ">=";
    case FilterOperator::Like:
      return "LIKE";
    case FilterOperator::NotLike:
      return "NOT LIKE";
    case FilterOperator::Blank:
      return "IS BLANK";
    case FilterOperator::NonBlank:
      return "IS NOT BLANK";
    case FilterOperator::InList:
      return "IN";
  }
  return "?";
}

namespace {

// Builds "name op", then no value for Blank and NonBlank, a parenthesized comma list for InList
// (e.g. "Qty IN (1, 2)"), and one value otherwise.
std::string ItemText(const FilterItem& item, const FilterTextStyle& style) {
  std::string text = style.columnName(item.column) + " " + FilterOperatorText(item.op);
  switch (item.op) {
    case FilterOperator::Blank:
    case FilterOperator::NonBlank:
      return text;
    case FilterOperator::InList: {
      text += " (";
      for (std::size_t i = 0; i < item.values.size(); ++i) {
        if (i > 0) text += ", ";
        text += style.valueText(item.column, item.values[i]);
      }
      return text + ")";
    }
    default:
      return text + " " + style.valueText(item.column, item.value);
  }
}

// Empty nested groups add no part, so they leave no stray "()" or doubled join word.
std::string GroupText(const FilterGroup& group, const FilterTextStyle& style, bool nested) {
  std::vector<std::string> parts;
  for (const FilterItem& item : group.items) parts.push_back(ItemText(item, style));
  for (const FilterGroup& inner : group.groups) {
    if (!inner.Empty()) parts.push_back(GroupText(inner, style, true));
  }
  const char* word = group.join == FilterJoin::And ? " AND " : " OR ";
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += word;
    text += parts[i];
  }
  // Only a nested group with two or more parts gets parentheses, e.g. "A = 1 AND (B = 2 OR C =
  // 3)"; a one-item nested group prints bare, and the root never gets them.
  return nested && parts.size() > 1 ? "(" + text + ")" : text;
}

}  // namespace

std::string FilterText(const FilterGroup& filter, const FilterTextStyle& style) {
  return GroupText(filter, style, false);
}

// --- LIKE ---

namespace {

// The length in bytes of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
  // Reads the lead byte's high bits: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;  // a stray byte counts as one character
}

}  // namespace

// Trace for "abc" against "a%c": 'a' matches, '%' records p=2 and t=1, then 'c' fails against 'b'.
// The star position moves to t=2, 'c' matches, and the pattern ends with p=3, so the result is
// true.
bool MatchesLikePattern(std::string_view text, std::string_view pattern) {
  // Greedy matching with one backtrack point for the last '%': linear in
  // practice and never exponential.
  std::size_t t = 0, p = 0;
  // npos means no '%' has been seen yet, so the first mismatch fails the match outright.
  std::size_t starPattern = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      // The '%' first matches nothing; starText remembers where it began so a later mismatch can
      // widen it.
      starPattern = ++p;
      starText = t;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t textChar = CharLength(static_cast<unsigned char>(text[t]));
      if (pattern[p] == '_') {
        t += textChar;
        ++p;
        continue;
      }
      const std::size_t patternChar = CharLength(static_cast<unsigned char>(pattern[p]));
      // Compares whole characters, so a multibyte pattern character matches only the identical
      // character. substr clamps a character that runs past the end.
      if (patternChar == textChar && text.substr(t, textChar) == pattern.substr(p, patternChar)) {
        t += textChar;
        p += patternChar;
        continue;
      }
    }
    // Also reached when the pattern is used up but text remains.
    if (starPattern == std::string_view::npos) return false;
    // Let the last '%' take one more character and try again.
    starText += CharLength(static_cast<unsigned char>(text[starText]));
    t = starText;
    p = starPattern;
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

// --- FilterMatcher ---

namespace {

using Storage = ValueColumn::Storage;

// A value as the column stores it, when it fits the column's own encoding.
struct Encoded {
  // fits stays false for Null or for a value the probe stored with a tag other than Normal; such
  // conditions take the Value path.
  bool fits = false;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
};

// A condition value typed as text for a column of numbers or dates, read as
// a value of that kind; other values stay as they are.
Value Normalized(const ValueColumn& column, const Value& value) {
  // Only text is converted. Text that does not parse stays text and is compared later through
  // CompareValues.
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return value;
  switch (column.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Decimal:
    case ValueKind::Float:
      if (auto number = Decimal::Parse(*text)) return *number;
      break;
    case ValueKind::Date:
      if (auto date = Date::Parse(*text)) return *date;
      break;
    case ValueKind::Time:
      if (auto time = Time::Parse(*text)) return *time;
      break;
    case ValueKind::DateTime:
      if (auto moment = DateTime::Parse(*text)) return *moment;
      break;
    default:
      break;
  }
  return value;
}

// `probe` is an empty column of the kind and scale of the column the value
// is for; it is left empty again.
Encoded Encode(ValueColumn& probe, const Value& value) {
  // Appending to the probe and reading back its single entry gives the value exactly as the column
  // would store it, scale included. Every path after Append clears the probe so the next call
  // finds it empty.
  Encoded encoded;
  if (IsNull(value)) return encoded;
  probe.Append(value);
  if (probe.TagAt(0) != ValueColumn::Tag::Normal) {
    probe.Clear();
    return encoded;
  }
  encoded.fits = true;
  switch (probe.StorageKind()) {
    case Storage::Int:
      encoded.integer = probe.IntAt(0);
      break;
    case Storage::Real:
      encoded.real = probe.RealAt(0);
      break;
    case Storage::Text:
      encoded.text = std::string(probe.TextAt(0));
      break;
  }
  probe.Clear();
  return encoded;
}

// Turns a three-way order into the operator's verdict. Operators that are not comparisons give
// false.
bool Holds(FilterOperator op, int order) {
  switch (op) {
    case FilterOperator::Equal:
      return order == 0;
    case FilterOperator::NotEqual:
      return order != 0;
    case FilterOperator::Less:
      return order < 0;
    case FilterOperator::LessOrEqual:
      return order <= 0;
    case FilterOperator::Greater:
      return order > 0;
    case FilterOperator::GreaterOrEqual:
      return order >= 0;
    default:
      return false;
  }
}

template <class T>
int Order(const T& a, const T& b) {
  // Needs only operator<, so it works alike for integers and reals.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// One Node per FilterGroup and one Condition per FilterItem, in the same order.
struct FilterMatcher::Node {
  struct Condition {
    const ValueColumn* column = nullptr;  // null: every value is Null
    Storage storage = Storage::Text;
    FilterOperator op = FilterOperator::Equal;
    Value value;
    Encoded encoded;
    std::string pattern;  // Like, NotLike: the pattern as text
    // InList: the stored forms of the listed values that fit, and the others.
    // textViews point into the nodes of `texts`, which keep their place when
    // the set (or the condition) is moved.
    std::unordered_set<std::int64_t> integers;
    std::unordered_set<std::string> texts;
    std::unordered_set<std::string_view> textViews;  // into `texts`
    std::vector<Value> otherValues;
    // Set when the list held a Null, so records that are Null match InList.
    bool listsNull = false;

    bool Matches(std::uint32_t record) const;
    bool MatchesValue(const Value& value) const;
  };

  FilterJoin join = FilterJoin::And;
  std::vector<Condition> conditions;
  std::vector<Node> children;

  // An AND node with nothing in it falls through to true.
  bool Matches(std::uint32_t record) const {
    if (join == FilterJoin::And) {
      for (const Condition& c : conditions) {
        if (!c.Matches(record)) return false;
      }
      for (const Node& n : children) {
        if (!n.Matches(record)) return false;
      }
      return true;
    }
    // Without this, an empty OR node would reject every record, against the rule that an empty
    // group holds every row.
    if (conditions.empty() && children.empty()) return true;
    for (const Condition& c : conditions) {
      if (c.Matches(record)) return true;
    }
    for (const Node& n : children) {
      if (n.Matches(record)) return true;
    }
    return false;
  }
};

// The general path: through Value, for values kept aside and for condition
// values that do not fit the column's encoding.
bool FilterMatcher::Node::Condition::MatchesValue(const Value& v) const {
  // Only Null and empty text are blank; a zero number or any date is not.
  const bool blank =
      IsNull(v) || (std::holds_alternative<std::string>(v) && std::get<std::string>(v).empty());
  switch (op) {
    case FilterOperator::Blank:
      return blank;
    case FilterOperator::NonBlank:
      return !blank;
    case FilterOperator::Like:
      // A Null record meets neither Like nor NotLike.
      return !IsNull(v) && MatchesLikePattern(ToText(v), pattern);
    case FilterOperator::NotLike:
      return !IsNull(v) && !MatchesLikePattern(ToText(v), pattern);
    case FilterOperator::InList:
      // Only otherValues are searched here; hashed integers and texts are checked in Matches
      // before it calls this.
      if (IsNull(v)) return listsNull;
      for (const Value& listed : otherValues) {
        if (CompareValues(v, listed) == 0) return true;
      }
      return false;
    default:
      // A comparison with Null on either side is false, NotEqual included.
      if (IsNull(v) || IsNull(value)) return false;
      return Holds(op, CompareValues(v, value));
  }
}

// Dispatches on the record's tag. Null and Other take the general Value path, while Normal
// compares the stored encoding directly.
bool FilterMatcher::Node::Condition::Matches(std::uint32_t record) const {
  if (column == nullptr) return MatchesValue(Value{});
  const ValueColumn::Tag tag = column->TagAt(record);
  if (tag == ValueColumn::Tag::Null) return MatchesValue(Value{});
  if (tag == ValueColumn::Tag::Other) return MatchesValue(column->Get(record));
  switch (op) {
    case FilterOperator::Blank:
      // A Normal record stored as a number or date is never blank.
      return storage == Storage::Text && column->TextAt(record).empty();
    case FilterOperator::NonBlank:
      return storage != Storage::Text || !column->TextAt(record).empty();
    case FilterOperator::Like:
    case FilterOperator::NotLike: {
      // Non-text storage is turned into text first, so a pattern on a number matches its text
      // form.
      const bool like = storage == Storage::Text
                            ? MatchesLikePattern(column->TextAt(record), pattern)
                            : MatchesLikePattern(ToText(column->Get(record)), pattern);
      return op == FilterOperator::Like ? like : !like;
    }
    case FilterOperator::InList:
      // Real columns have no hashed set: the builder sends their listed values to otherValues, so
      // they are matched by CompareValues.
      switch (storage) {
        case Storage::Int:
          if (integers.count(column->IntAt(record)) != 0) return true;
          break;
        case Storage::Text:
          if (textViews.count(column->TextAt(record)) != 0) return true;
          break;
        case Storage::Real:
          break;
      }
      // Skips building a Value when nothing is left to compare against.
      if (otherValues.empty()) return false;
      return MatchesValue(column->Get(record));
    default:
      // A condition value that did not fit, including Null, is compared through Values; with a
      // Null value the result is false.
      if (!encoded.fits) return MatchesValue(column->Get(record));
      switch (storage) {
        case Storage::Int:
          return Holds(op, Order(column->IntAt(record), encoded.integer));
        case Storage::Real:
          return Holds(op, Order(column->RealAt(record), encoded.real));
        case Storage::Text:
          // Text order is plain byte order of the stored strings.
          return Holds(op, column->TextAt(record).compare(encoded.text) < 0
                               ? -1
                               : (column->TextAt(record) == encoded.text ? 0 : 1));
      }
      return false;
  }
}

FilterMatcher::FilterMatcher(const FilterGroup& filter, std::vector<const ValueColumn*> columns)
    : root_(std::make_unique<Node>()), columns_(std::move(columns)) {
  struct Builder {
    const std::vector<const ValueColumn*>& columns;
    void operator()(Node& node, const FilterGroup& group) const {
      node.join = group.join;
      for (const FilterItem& item : group.items) {
        Node::Condition c;
        c.op = item.op;
        c.value = item.value;
        // The pattern comes from the raw item value, before Normalized, so it is the text the user
        // gave.
        c.pattern = ToText(item.value);
        // A negative or out-of-range column leaves the pointer null, which makes every record
        // count as Null.
        if (item.column >= 0 && static_cast<std::size_t>(item.column) < columns.size()) {
          c.column = columns[static_cast<std::size_t>(item.column)];
        }
        if (c.column != nullptr) {
          c.storage = c.column->StorageKind();
          // One column to encode every value in, its memory used again.
          ValueColumn probe(c.column->Kind(), c.column->Scale());
          if (item.op == FilterOperator::InList) {
            for (const Value& listed : item.values) {
              if (IsNull(listed)) {
                c.listsNull = true;
                continue;
              }
              // A listed value goes to a hashed set only when it fits an Int or Text column;
              // everything else is kept as a normalized Value.
              Encoded e = Encode(probe, Normalized(*c.column, listed));
              if (e.fits && c.storage == Storage::Int) {
                c.integers.insert(e.integer);
              } else if (e.fits && c.storage == Storage::Text) {
                c.texts.insert(std::move(e.text));
              } else {
                c.otherValues.push_back(Normalized(*c.column, listed));
              }
            }
            // The views are built after all inserts, each pointing into a node of `texts`.
            for (const std::string& text : c.texts) c.textViews.insert(text);
          } else {
            c.value = Normalized(*c.column, item.value);
            c.encoded = Encode(probe, c.value);
          }
        } else {
          // With no column every record is Null, so only whether the list holds Null can matter.
          for (const Value& listed : item.values) {
            if (IsNull(listed)) c.listsNull = true;
          }
        }
        node.conditions.push_back(std::move(c));
      }
      for (const FilterGroup& inner : group.groups) {
        node.children.emplace_back();
        (*this)(node.children.back(), inner);
      }
    }
  };
  // The builder reads columns_, the moved-in member, not the parameter left empty by the move.
  Builder{columns_}(*root_, filter);
}

FilterMatcher::~FilterMatcher() = default;
FilterMatcher::FilterMatcher(FilterMatcher&&) noexcept = default;
FilterMatcher& FilterMatcher::operator=(FilterMatcher&&) noexcept = default;

bool FilterMatcher::Matches(std::uint32_t record) const { return root_->Matches(record); }

// The stop check runs before each record, so a stop request ends the scan between records. Records
// are collected in ascending order.
std::vector<std::uint32_t> FilterMatcher::MatchingRecords(std::uint32_t recordCount,
                                                          const std::stop_token& stop) const {
  std::vector<std::uint32_t> records;
  StopCheck check(stop);
  for (std::uint32_t record = 0; record < recordCount; ++record) {
    check.Step();
    if (root_->Matches(record)) records.push_back(record);
  }
  return records;
}

}  // namespace rowdesk
