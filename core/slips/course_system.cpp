// The later-course book's linear-system finder: a substitution with the sign
// changed on its first term only, and two equations added or subtracted with
// only one second member kept.
#include <set>
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/course.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::course {

namespace {

using scalar::Expr;
using scalar::ScalarItem;

// a·x + b·y = d with no number on the left.
struct Elimination {
  Rational a;
  Rational b;
  Rational d;
};

// Accepts the equation as it is written: 2x + y = 4 is read, while 2x + y + 1 = 4 gives none for
// its leftover constant and y = 2x for its right side. The operator is not looked at here, since
// system has already checked it.
std::optional<Elimination> read(const scalar::Related& r, std::string_view x, std::string_view y) {
  std::optional<Triple> t = linear(flat(r.left), x, y);
  std::optional<Rational> d = number(r.right);
  if (!t || !d || (*t)[2] != Rational::zero()) return std::nullopt;
  return Elimination{(*t)[0], (*t)[1], std::move(*d)};
}

// Works out f + m·s for one column of the two equations; none when the product or the sum fails
// its check.
std::optional<Rational> combined(const Rational& f, const Rational& m, const Rational& s) {
  std::optional<Rational> ms = checked(m.mul(s));
  if (!ms) return std::nullopt;
  return checked(f.add(*ms));
}

// From x + y = 5 and x - y = 1, adding leaves 2x with total 6, so the wrong lines are 2x = 5 and
// 2x = 1. Subtracting leaves 2y = 4, with wrong members 5 and -1.
void members_not_alike(const Elimination& e1, const Elimination& e2, std::string_view x, std::string_view y,
                       std::vector<Found>& out) {
  struct Way {
    std::string_view name;
    const Elimination& f;
    const Elimination& s;
    Rational m;
  };
  // Adding is listed once because swapping the equations gives the same sum and the same two
  // members. Subtracting is listed both ways, as the order changes the signs and which member is
  // kept.
  const Way ways[] = {{"add", e1, e2, Rational::one()},
                      {"subtract", e1, e2, Rational::one().neg()},
                      {"subtract", e2, e1, Rational::one().neg()}};
  for (const Way& w : ways) {
    std::optional<Rational> cx = combined(w.f.a, w.m, w.s.a);
    std::optional<Rational> cy = combined(w.f.b, w.m, w.s.b);
    if (!cx || !cy) continue;
    const bool x_gone = *cx == Rational::zero();
    const bool y_gone = *cy == Rational::zero();
    // Exactly one unknown has to vanish: with both left there is no line in one unknown, and with
    // both gone no unknown is left to write.
    if (x_gone == y_gone) continue;
    const Expr t = x_gone ? term(*cy, 1, y) : term(*cx, 1, x);
    std::optional<Rational> second = checked(w.m.mul(w.s.d));
    std::optional<Rational> total = combined(w.f.d, w.m, w.s.d);
    if (!second || !total) continue;
    for (const Rational* kept : {&w.f.d, static_cast<const Rational*>(&*second)}) {
      // When the other member is 0, the kept one is already the total, so the line would be right
      // and is passed over.
      if (*kept == *total) continue;
      Named values{{"op", std::string(w.name)},
                   {"first", spell(t, 0)},
                   {"kept", spell(num(*kept), 0)},
                   {"sum", spell(sum({num(w.f.d), num(*second)}), 0)},
                   {"total", spell(num(*total), 0)}};
      out.push_back(Found{ScalarItem::Relation{"eq", t, num(*kept)}, ScalarItem::Relation{"eq", t, num(*total)},
                          std::nullopt, std::move(values), Slip::members_not_alike});
    }
  }
}

}  // namespace

// Solves source for one unknown and puts the result into target. Moving everything to one side
// gives A·key1 + B·key2 + C = 0, whose three numbers are the triple t.
void substitution_sign(const scalar::Related& source, const scalar::Related& target, std::string_view key1,
                       std::string_view key2, std::vector<Found>& hits) {
  std::optional<Triple> l = linear(flat(source.left), key1, key2);
  std::optional<Triple> r = linear(flat(source.right), key1, key2);
  if (!l || !r) return;
  std::optional<Triple> t = minus(*l, *r);
  if (!t) return;
  const Rational& c = (*t)[2];
  struct Choice {
    std::string_view u;
    const Rational& cu;
    std::string_view v;
    const Rational& cv;
  };
  const Choice choices[] = {{key1, (*t)[0], key2, (*t)[1]}, {key2, (*t)[1], key1, (*t)[0]}};
  const Expr left = flat(target.left);
  const Expr right = flat(target.right);
  const std::string place = written_relation("eq", left, right);
  for (const Choice& ch : choices) {
    // A coefficient of 1 or -1 isolates u without dividing, and a non-zero v term and constant
    // make sure the substituted sum has two terms, so changing only the first sign differs from
    // changing both.
    if (!ch.cu.abs().is_one() || ch.cv == Rational::zero() || c == Rational::zero()) continue;
    const bool plus = ch.cu.is_one();
    // Writes u = k + m·v. From x + 2y - 5 = 0 come k = 5 and m = -2; from -x + 2y - 5 = 0 come k =
    // -5 and m = 2.
    const Rational k = plus ? c.neg() : c;
    const Rational m = plus ? ch.cv.neg() : ch.cv;
    // The slip depends on which term stands first: -(5 - 2y) turns into -5 - 2y, but -(-2y + 5)
    // turns into 2y + 5.
    const std::vector<std::vector<Expr>> orders{{num(k), term(m, 1, ch.v)}, {term(m, 1, ch.v), num(k)}};
    for (const std::vector<Expr>& order : orders) {
      const Expr s = sum(order);
      const Expr minus_s = Expr::Negate{s};
      std::vector<Expr> changed = order;
      changed[0] = negate(std::move(changed[0]));
      const Expr w = sum(std::move(changed));
      for (int side = 0; side < 2; ++side) {
        const Expr& a = side == 0 ? left : right;
        const Expr& b = side == 0 ? right : left;
        const std::vector<Expr> addends = terms(a);
        for (std::size_t i = 0; i < addends.size(); ++i) {
          // A bare -u is the one term replaced, since it becomes the bracket with a minus before
          // it; a term such as -3u is passed by.
          std::optional<Monomial> mono = monomial(addends[i], ch.u);
          if (!mono || mono->degree != 1 || mono->coefficient != Rational::one().neg()) continue;
          auto line = [&](const Expr& replacement) {
            std::vector<Expr> list = addends;
            list[i] = replacement;
            Expr changed_side = sum(std::move(list));
            if (side == 0) return ScalarItem(ScalarItem::Relation{"eq", std::move(changed_side), b});
            return ScalarItem(ScalarItem::Relation{"eq", b, std::move(changed_side)});
          };
          Named values{{"letter", std::string(slips::letter(ch.u))},
                       {"value", spell(s, 0)},
                       {"wrong", spell(w, 0)},
                       {"right", spell(minus_s, 0)},
                       {"place", place}};
          hits.push_back(Found{line(w), line(minus_s), std::nullopt, std::move(values), Slip::substitution_sign});
        }
      }
    }
  }
}

std::vector<Found> system(const std::vector<scalar::Related>& relations) {
  if (relations.size() != 2 || relations[0].operator_ != "eq" || relations[1].operator_ != "eq") return {};
  std::set<std::string> letters;
  for (const scalar::Related& r : relations) {
    for (const std::string& s : symbols(r.left)) letters.insert(s);
    for (const std::string& s : symbols(r.right)) letters.insert(s);
  }
  if (letters.size() != 2) return {};
  // The set is sorted, so x and y come out the same whichever equation is given first.
  const std::string x = *letters.begin();
  const std::string y = *std::next(letters.begin());
  std::vector<Found> out;
  substitution_sign(relations[0], relations[1], x, y, out);
  substitution_sign(relations[1], relations[0], x, y, out);
  // Elimination needs both equations in the form read accepts. Substitution does not, so its hits
  // are returned even when this step fails, as for y = 2x - 1.
  std::optional<Elimination> e1 = read(relations[0], x, y);
  std::optional<Elimination> e2 = read(relations[1], x, y);
  if (!e1 || !e2) return out;
  members_not_alike(*e1, *e2, x, y, out);
  return out;
}

}  // namespace lumaro::slips::course
