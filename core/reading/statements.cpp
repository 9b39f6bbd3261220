/*
 * Turns the units of a page into exercises with their chosen lines, and records what is left out
 * with its reason. Reader works in two passes: read_unit gathers the math tokens into statements,
 * joins rows that go on from the one above and marks what is no working; then make_lines cuts each
 * statement with lines_of and adds confidence and box. The passes cannot be merged, because a
 * later unit may still add tokens to the latest statement. Statements are known by their index,
 * shared by statements_, spelled_, assigned_ and latest_. Lines are made in reading order, since
 * cutting and spotting repeats depend on the line before.
 */
#include "core/reading/statements.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/reading/choose.hpp"
#include "core/reading/forms.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/spelling.hpp"
#include "core/reading/tokens.hpp"

namespace lumaro::marking::choice {
namespace {

using spelling::spell;

// Where an expression plainly goes on: the next piece begins with one of these
// (or the statement so far ends with one of "(", "+", "-", ":", "=", "·").
constexpr std::string_view kGoingOn[] = {"-", "=", "+", ":", "·"};
// What a line below may begin with to go on from the line above.
constexpr std::string_view kGoingOnBelow[] = {"+", "·", ":"};
// The words that may stand between two equations written as alternatives.
constexpr std::string_view kAlternativeWords[] = {"e", "ou", "or", "and", "quer", "either"};
// The signs of a comparison.
constexpr std::string_view kComparisons[] = {"≠", "≤", "≥", "<", ">"};

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::string_view (&starts)[N]) {
  return std::any_of(std::begin(starts), std::end(starts),
                     [&](std::string_view start) { return text.starts_with(start); });
}

template <std::size_t N>
bool holds_any_of(std::string_view text, const std::string_view (&parts)[N]) {
  return std::any_of(std::begin(parts), std::end(parts),
                     [&](std::string_view part) { return text.find(part) != std::string_view::npos; });
}

// Counting bytes is enough: in UTF-8 no byte of "≠", "≤" or "≥" equals "=", so only real equals
// signs count.
std::size_t equals_signs(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '=')); }

// One equation among the parts of a written conjunction or alternative.
bool one_equation(std::string_view part) { return equals_signs(part) == 1 && !holds_any_of(part, kComparisons); }

// Counts occurrences, not kinds of sign: "1<x<3" gives 2 and so is not one relation.
std::size_t comparison_signs(std::string_view text) {
  std::size_t count = 0;
  for (const std::string_view sign : kComparisons)
    for (std::size_t at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + sign.size()))
      ++count;
  return count;
}

// One relation among those parts: an equation, or a comparison ("x ≠ 3").
bool one_relation(std::string_view part) {
  return one_equation(part) || (equals_signs(part) == 0 && comparison_signs(part) == 1);
}

std::string spelled_text(const std::vector<Token>& tokens) { return spell(Statement::text(tokens)); }

// Whether only joining words (or no words) stand between two pieces, and no
// arrow: then the second may be an alternative of the first.
bool only_joining_words(const std::vector<const Token*>& pending) {
  // Tokens that are neither arrows nor words do not matter here, and an empty list answers true.
  for (const Token* token : pending) {
    if (token->kind == TokenKind::Arrow) return false;
    if (token->kind != TokenKind::Words) continue;
    // Only ASCII capitals are lowered, which is enough for the listed words: "OU" matches "ou".
    std::string lower = token->text;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool all = true;
    WORD().each(lower, [&](const Match& match) {
      all = all && std::any_of(std::begin(kAlternativeWords), std::end(kAlternativeWords),
                               [&](std::string_view word) { return match.whole() == word; });
    });
    if (!all) return false;
  }
  return true;
}

// The text written for a statement that is not cut: its pieces' spellings,
// alternatives after " ∨ ".
std::string whole_text(const Statement& statement) {
  std::string text = spelled_text(statement.tokens);
  for (const Token& alternative : statement.alternatives) {
    text += " ∨ ";
    text += spell(alternative.text);
  }
  return text;
}

// The same order as whole_text writes them: the statement's own tokens, then the alternatives.
std::vector<Token> all_tokens(const Statement& statement) {
  std::vector<Token> tokens = statement.tokens;
  tokens.insert(tokens.end(), statement.alternatives.begin(), statement.alternatives.end());
  return tokens;
}

// A stretch of a statement that may become one line: its spelled text, and the tokens it came
// from, which later give its places, confidence and box.
struct Piece {
  std::string text;
  std::vector<Token> tokens;
  // The piece ends with a factorial that the learner set apart from the "="
  // after it: joined again, they stay apart, or "4! = 24" would read as the
  // keyboard's "4 != 24" (keyboard.hpp).
  bool parted = false;
};

// What lines_of makes of a statement: the pieces go on to become lines, the comparisons are left
// out under that reason.
struct Cut {
  std::vector<Piece> pieces;
  std::vector<Piece> comparisons;
};

// A statement written as one conjunction or alternative of equations, or of
// equations and comparisons ("x = ±3 ∧ x ≠ 3"): kept whole, not cut at its
// "=" as a chain of equal members with a comparison after them.
std::optional<Piece> joined_equations(const Statement& statement, const std::string& spelled) {
  constexpr std::pair<std::string_view, std::string_view> kJoins[] = {{"∨", " ∨ "}, {"∧", " ∧ "}};
  // "∨" is tried first. "x=±3∧x≠3" has none, so it is split at "∧" into "x=±3" and "x≠3" and
  // written "x=±3 ∧ x≠3". A part that is empty or holds two equations fails one_relation, so a "∨"
  // between two pairs joined by "∧" is not kept whole here.
  for (const auto& [sign, separator] : kJoins) {
    if (spelled.find(sign) == std::string::npos) continue;
    std::vector<std::string_view> parts;
    std::string_view rest = spelled;
    while (true) {
      const std::size_t at = rest.find(sign);
      parts.push_back(rest.substr(0, at));
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + sign.size());
    }
    // At least one part must be an equation: "x≠1∧x≠3" is not taken here and goes on to the
    // ordinary cut.
    if (!std::all_of(parts.begin(), parts.end(), one_relation) ||
        !std::any_of(parts.begin(), parts.end(), one_equation))
      continue;
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) text += separator;
      text += parts[i];
    }
    return Piece{std::move(text), statement.tokens};
  }
  return std::nullopt;
}

// The pieces between the "=" of the statement's tokens.
std::vector<Piece> pieces_at_equals(const Statement& statement) {
  // The cut is made on the tokens' own text, not on the spelled statement, so that each piece
  // knows which tokens it came from. Each piece is then spelled by itself.
  std::vector<Piece> pieces;
  Piece open;
  const auto close = [&] {
    std::string spelled = spell(open.text);
    // For "4! = 24" the first stretch is "4! ": its spelling ends with "!" but the text as written
    // ends with a space, so the piece is parted. A next token that starts with "=" parts it too,
    // through the space put before every stretch.
    const bool parted = spelled.ends_with('!') && !open.text.ends_with('!');
    // Empty stretches give no piece, so a leading, trailing or doubled "=" leaves no gap: "= 5"
    // yields the single piece "5".
    if (!spelled.empty()) pieces.push_back({std::move(spelled), std::move(open.tokens), parted});
    open = Piece{};
  };
  for (const Token& token : statement.tokens) {
    std::string_view rest = token.text;
    while (true) {
      const std::size_t at = rest.find('=');
      const std::string_view stretch = rest.substr(0, at);
      open.text += ' ';
      open.text += stretch;
      // The stretches of one token come one after another, so the piece holds
      // this token exactly when it is the last one it took.
      const bool held = !open.tokens.empty() && open.tokens.back().number == token.number;
      // A token with text on both sides of an "=" belongs to both pieces; a token that is only "="
      // belongs to neither and adds no place.
      if (!spelling::strip(stretch).empty() && !held) open.tokens.push_back(token);
      if (at == std::string_view::npos) break;
      close();
      rest.remove_prefix(at + 1);
    }
  }
  close();
  return pieces;
}

// The first comparison sign of a text: its byte position, or none.
std::optional<std::size_t> first_comparison(std::string_view text) {
  // The signs are searched in list order, not text order, so the smallest position must be kept:
  // in "1<x≤3" the "≤" is found first, at byte 3, and then gives way to the "<" at byte 1.
  std::optional<std::size_t> first;
  for (const std::string_view sign : kComparisons) {
    const std::size_t at = text.find(sign);
    if (at != std::string_view::npos && (!first || at < *first)) first = at;
  }
  return first;
}

// Decides how a statement falls into lines. `before` is the text of the exercise's last line,
// empty when there is none; it tells whether the statement starts by writing that line again.
Cut lines_of(const Statement& statement, std::string_view before) {
  if (!statement.alternatives.empty()) return {{Piece{whole_text(statement), all_tokens(statement)}}, {}};
  const std::string spelled = spelled_text(statement.tokens);
  if (std::optional<Piece> joined = joined_equations(statement, spelled)) return {{std::move(*joined)}, {}};

  Cut cut{pieces_at_equals(statement), {}};
  std::vector<Piece>& pieces = cut.pieces;
  if (pieces.size() >= 2) {
    // Only the last piece is searched. "x=2<3" has the pieces "x" and "2<3": "<3" goes to the
    // comparisons and "2" stays, so the line is "x=2". Both keep the same tokens. The position is
    // the first byte of a sign, so cutting there splits no character.
    if (const std::optional<std::size_t> at = first_comparison(pieces.back().text)) {
      Piece& last = pieces.back();
      cut.comparisons.push_back({last.text.substr(*at), last.tokens});
      last.text.resize(*at);
      // Nothing stood between the "=" and the comparison; an empty piece would otherwise add a
      // bare "=" to the chain.
      if (last.text.empty()) pieces.pop_back();
    }
  }
  if (pieces.size() < 2) return cut;

  std::string chain;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The space after a parted factorial goes back in here, giving "4! =24".
    if (i > 0) chain += pieces[i - 1].parted ? " =" : "=";
    chain += pieces[i].text;
  }
  if (forms::check_of(chain)) {
    // A chain that check_of accepts stays whole however many members it has, so this test comes
    // before those that would split it.
    pieces = {Piece{std::move(chain), statement.tokens}};
  } else if (pieces.size() == 2 && !statement.chained && pieces[0].text != before) {
    // A lone equation stays whole, unless its right side came as a going-on piece (chained) or its
    // left side repeats the line before. After the line "6+1", "6+1=7" is cut into "6+1" and "7";
    // make_lines then drops the first as a repeat and "7" becomes the new line.
    pieces = {Piece{std::move(chain), statement.tokens}};
  } else if (LETTER().whole(pieces[0].text)) {
    // The letter is written again before each later member: "A=2·3=6" becomes "A=2·3" and "A=6".
    // Each line keeps only its own member's tokens. Chains that start with anything else stay cut
    // into their bare members.
    std::vector<Piece> named;
    for (std::size_t i = 1; i < pieces.size(); ++i)
      named.push_back({pieces[0].text + "=" + pieces[i].text, std::move(pieces[i].tokens)});
    pieces = std::move(named);
  }
  return cut;
}

// The lowest confidence the records of the places give, as the reading wrote
// it: an integer kept, a fraction rounded to two decimals; null when none.
json::Value confidence_of(const std::vector<Place>& from, const Page& page) {
  std::optional<json::Value> lowest;
  double least = 0;
  for (const Place& place : from) {
    // Places without a record, or whose record has no usable confidence, are passed over; box_of
    // is stricter and gives up.
    if (place.record >= page.records->size()) continue;
    const json::Value& record = (*page.records)[place.record];
    const auto found = record.find("confidence");
    if (found == record.end()) continue;
    json::Value value;
    if (found->is_boolean()) {
      value = found->get<bool>() ? 1 : 0;
    } else if (found->is_number()) {
      value = *found;
    } else {
      continue;
    }
    const double number = value.get<double>();
    // The value is kept beside its number, so that an integer goes back as an integer: 1 stays 1,
    // while 0.876 becomes 0.88.
    if (!lowest || number < least) lowest = value, least = number;
  }
  if (!lowest) return nullptr;
  if (!lowest->is_number_float()) return *lowest;
  // The longest finite double needs 309 digits before the point, so 512 bytes hold any of them.
  char written[512];
  std::snprintf(written, sizeof written, "%.2f", least);
  return std::strtod(written, nullptr);
}

// The box around all places, as left, top, width and height in fractions of the page. One place
// without a rectangle means no box at all, since a partial union would frame only some of the
// line.
std::optional<LineBox> box_of(const std::vector<Place>& from, const Page& page) {
  if (!page.sized || from.empty()) return std::nullopt;
  std::optional<Corners> union_;
  for (const Place& place : from) {
    if (place.record >= page.records->size()) return std::nullopt;
    const std::optional<Corners> c = rectangle((*page.records)[place.record], page.width, page.height);
    if (!c) return std::nullopt;
    const double rows = static_cast<double>(place.rows);
    const double row = static_cast<double>(place.row);
    // Rows count from 1 and share the record's height evenly: row 2 of 3 in a record from 0 to 90
    // runs from 30 to 60. The last row takes y2 itself, free of rounding. Across, each row has the
    // record's full width.
    const double top = c->y1 + (c->y2 - c->y1) * (row - 1) / rows;
    const double bottom = place.row < place.rows ? c->y1 + (c->y2 - c->y1) * row / rows : c->y2;
    if (!union_) {
      union_ = Corners{c->x1, top, c->x2, bottom};
    } else {
      union_->x1 = std::min(union_->x1, c->x1);
      union_->y1 = std::min(union_->y1, top);
      union_->x2 = std::max(union_->x2, c->x2);
      union_->y2 = std::max(union_->y2, bottom);
    }
  }
  return LineBox{union_->x1 / page.width, union_->y1 / page.height, (union_->x2 - union_->x1) / page.width,
                 (union_->y2 - union_->y1) / page.height};
}

// The stage's state while it reads the units.
class Reader {
 public:
  Reader(const std::vector<Unit>& units, const Page& page) : units_(units), page_(page) {
    // The exercise for whatever stands before the first label. It also keeps exercises_ from being
    // empty, which the index exercises_.size() - 1 relies on.
    exercises_.push_back(Exercise{});
  }

  // To be called once for each Reader, as make_lines moves the exercises out.
  std::expected<Made, ChoiceError> run() {
    for (std::size_t u = 0; u < units_.size(); ++u) read_unit(u);
    return make_lines();
  }

 private:
  void read_unit(std::size_t u) {
    const Unit& unit = units_[u];
    if (!unit.label.empty()) exercises_.push_back(Exercise{unit.label, {}, {}});
    // `s` holds the indices of this unit's statements in order; `pending` holds the tokens passed
    // since the last math token.
    std::vector<std::size_t> s;
    std::vector<const Token*> pending;
    for (const Token& token : unit.tokens) {
      if (token.kind != TokenKind::Math) {
        pending.push_back(&token);
        continue;
      }
      place(token, u, s, pending);
      pending.clear();
    }
    if (!s.empty()) {
      // Only words after the last formula stop it from ending the line; other tokens do not. join
      // relies on this to tell whether the next row may go on from it.
      statements_[s.back()].ends_line = std::none_of(pending.begin(), pending.end(),
                                                     [](const Token* t) { return t->kind == TokenKind::Words; });
    }
    const bool first_is_math = !unit.tokens.empty() && unit.tokens.front().kind == TokenKind::Math;
    if (latest_ && statements_[*latest_].alternatives.empty() && !s.empty() && first_is_math) {
      // When the unit's only statement went into the one above there is nothing left to classify
      // or assign: the statement above already has its exercise and remains the latest.
      if (join(u, s) && s.empty()) return;
    }
    classify(unit, s);
    if (!s.empty() && unit.math && first_is_math && latest_ && u > 0) {
      const Statement& p = statements_[*latest_];
      // A statement that took in part of this unit now has p.unit equal to u, so what follows it
      // here is not marked as joined.
      if (!p.kind && p.ends_line && p.unit + 1 == u && units_[u - 1].math) statements_[s.front()].joined = true;
    }
    for (const std::size_t statement : s) assigned_.push_back({exercises_.size() - 1, statement});
    if (!s.empty()) latest_ = s.back();
  }

  std::size_t open_statement(const Token& token, std::size_t u, std::vector<std::size_t>& s) {
    Statement statement;
    statement.tokens.push_back(token);
    statement.unit = u;
    statements_.push_back(std::move(statement));
    // spelled_ must grow together with statements_, as both are read with the same index.
    spelled_.emplace_back();
    spelled_.back().append(token.text);
    s.push_back(statements_.size() - 1);
    return s.back();
  }

  void place(const Token& token, std::size_t u, std::vector<std::size_t>& s, const std::vector<const Token*>& pending) {
    if (s.empty()) {
      open_statement(token, u, s);
      return;
    }
    // These references die as soon as open_statement grows the vectors, so each path returns right
    // after calling it.
    Statement& last = statements_[s.back()];
    spelling::Growing& last_spelled = spelled_[s.back()];
    const std::string spelled = spell(token.text);
    if (!pending.empty()) {
      if (!only_joining_words(pending)) {
        open_statement(token, u, s);
        return;
      }
    } else if (last.alternatives.empty() &&
               (starts_with_any(spelled, kGoingOn) || last_spelled.ends_open())) {
      last.tokens.push_back(token);
      last_spelled.append(token.text);
      if (spelled.starts_with('=')) last.chained = true;
      return;
    }
    // Reached with joining words between the pieces or with nothing between them: "x=2", "ou",
    // "x=3" becomes one statement with an alternative, later written "x=2 ∨ x=3".
    if (is_equation(token.text) && (!last.alternatives.empty() || last_spelled.is_equation())) {
      last.alternatives.push_back(token);
      return;
    }
    open_statement(token, u, s);
  }

  // The first statement of the unit goes on from the latest statement above;
  // answers whether it joined.
  bool join(std::size_t u, std::vector<std::size_t>& s) {
    Statement& p = statements_[*latest_];
    Statement& c = statements_[s.front()];
    const std::string cs = spelled_text(c.tokens);
    // A row that starts with "=" lacks a left side, so it joins even across units in between or
    // words after the statement above. The other cases need the row directly below a statement
    // that ends its line. A leading "-" is not enough by itself, as "-2x=4" can stand alone.
    const bool joins = cs.starts_with('=') || (p.ends_line && p.unit + 1 == u &&
                                               (starts_with_any(cs, kGoingOnBelow) || spelled_[*latest_].ends_open()));
    if (!joins) return false;
    for (const Token& token : c.tokens) spelled_[*latest_].append(token.text);
    p.tokens.insert(p.tokens.end(), c.tokens.begin(), c.tokens.end());
    p.alternatives.insert(p.alternatives.end(), c.alternatives.begin(), c.alternatives.end());
    p.chained = p.chained || c.chained || cs.starts_with('=');
    // If more statements follow in this unit, the joined one no longer ends the row, and the next
    // unit may not continue it except with "=".
    p.ends_line = s.size() == 1 && c.ends_line;
    // Moving the statement down to this unit lets the next row join in turn, so an expression can
    // run over many rows.
    p.unit = u;
    // The emptied statement stays in the vector, because erasing it would shift the other indices.
    // Taken out of `s`, it is not assigned to an exercise.
    c.tokens.clear();
    c.alternatives.clear();
    s.erase(s.begin());
    return true;
  }

  void classify(const Unit& unit, const std::vector<std::size_t>& s) {
    const bool words = std::any_of(unit.tokens.begin(), unit.tokens.end(),
                                   [](const Token& t) { return t.kind == TokenKind::Words; });
    if (!unit.math && words) {
      std::size_t working = 0;
      // Counts what could be working: neither a mention nor an interval. In a unit of prose
      // exactly one such statement is kept as a line; with two or more, all of them are left out
      // as "sentence".
      for (const std::size_t i : s) working += !is_mention(statements_[i]) && !is_interval(statements_[i]) ? 1 : 0;
      for (const std::size_t i : s) {
        Statement& statement = statements_[i];
        if (is_mention(statement)) {
          statement.kind = "mention";
        } else if (working == 1 && !is_interval(statement)) {
          statement.kind.reset();
        } else {
          statement.kind = "sentence";
        }
      }
      return;
    }
    for (const std::size_t i : s)
      if (is_interval(statements_[i])) statements_[i].kind = "sentence";
  }

  std::expected<Made, ChoiceError> make_lines() {
    Made made;
    for (const auto& [e, i] : assigned_) {
      const Statement& statement = statements_[i];
      Exercise& exercise = exercises_[e];
      // Counted before the kind is looked at, so the tokens of left-out statements are included.
      made.accounted += statement.tokens.size() + statement.alternatives.size();
      if (statement.kind) {
        exercise.leftOut.push_back({whole_text(statement), *statement.kind, places(all_tokens(statement))});
        continue;
      }
      // A copy, taken before this statement adds lines. It starts empty in each exercise, so the
      // last line of one exercise does not affect the cut in the next.
      const std::string before = exercise.lines.empty() ? "" : exercise.lines.back().text;
      Cut cut = lines_of(statement, before);
      for (const Piece& comparison : cut.comparisons)
        exercise.leftOut.push_back({comparison.text, "comparison", places(comparison.tokens)});
      // Reached when every stretch spells to nothing, as for a statement that is only "=". The
      // error ends the whole run, and no exercises are returned.
      if (cut.pieces.empty() && cut.comparisons.empty())
        return std::unexpected(ChoiceError{"choice_incomplete", std::string(kNoLineNoReason),
                                           Statement::text(statement.tokens)});
      for (std::size_t n = 0; n < cut.pieces.size(); ++n) {
        Piece& piece = cut.pieces[n];
        std::vector<Place> from = places(piece.tokens);
        // Compared with the latest line only, which may come from this same statement; an equal
        // line further up does not count as a repeat.
        if (!exercise.lines.empty() && exercise.lines.back().text == piece.text) {
          exercise.leftOut.push_back({std::move(piece.text), "repeat", std::move(from)});
          continue;
        }
        ChosenLine line;
        // Later pieces of one statement always go on from the piece before; only the first depends
        // on how its row followed the one above.
        line.joined = n == 0 ? statement.joined : true;
        line.check = forms::check_of(piece.text);
        line.kind = line.check ? "check" : "line";
        line.confidence = confidence_of(from, page_);
        line.box = box_of(from, page_);
        // The places and the text are moved last, after the check, confidence and box have been
        // worked out from them.
        line.from = std::move(from);
        line.text = std::move(piece.text);
        exercise.lines.push_back(std::move(line));
      }
    }
    made.exercises = std::move(exercises_);
    return made;
  }

  const std::vector<Unit>& units_;
  const Page& page_;
  std::vector<Statement> statements_;
  // What the choice asks of each statement's spelled tokens, kept as they
  // grow: a statement that goes on over many rows is not spelled again whole
  // at every row.
  std::vector<spelling::Growing> spelled_;
  std::vector<Exercise> exercises_;
  std::vector<std::pair<std::size_t, std::size_t>> assigned_;
  std::optional<std::size_t> latest_;
};

}  // namespace

std::expected<Made, ChoiceError> statements_of(const std::vector<Unit>& units, const Page& page) {
  return Reader(units, page).run();
}

}  // namespace lumaro::marking::choice
