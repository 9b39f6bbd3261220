/*
 * Rewrites expressions into a form in which grouping and the placing of minus signs no longer
 * matter, then compares lines by plain equality. Both flat and canon rebuild the tree from the
 * leaves up and leave the splicing to sum and product; canon also carries signs outward as it
 * returns. For a comparison, alike reduces each line to a list of canonical sides and matches the
 * lists position by position, so the order of terms, factors and relations still counts.
 */
#include "core/slips/canon.hpp"

#include <utility>
#include <vector>

#include "core/slips/build.hpp"
#include "core/slips/common.hpp"

namespace lumaro::slips {

namespace {

// The sides an item is compared by, each flattened and canonical.
std::vector<Expr> canonical_sides(const ScalarItem& item) {
  std::vector<Expr> out;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) {
    out.push_back(canon(flat(e->value)));
  } else if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) {
    out.push_back(canon(flat(r->left)));
    out.push_back(canon(flat(r->right)));
  } else if (const auto* f = std::get_if<ScalarItem::FunctionDefinition>(&item)) {
    // Only the body is compared. It needs no flat beforehand, since canon splices sums and
    // products itself.
    out.push_back(canon(f->body));
  } else {
    for (const scalar::Related& r : std::get<ScalarItem::Joined>(item).relations) {
      out.push_back(canon(r.left));
      out.push_back(canon(r.right));
    }
  }
  return out;
}

}  // namespace

Expr flat(const Expr& e) {
  if (const auto* n = as<Expr::Negate>(e)) return Expr::Negate{flat(*n->value)};
  if (const auto* a = as<Expr::Add>(e)) {
    // Children are flattened first because sum splices just one level: in a+(b+(c+d)) the bracket
    // has become b+c+d by the time it is spliced. A negated sum stays a single term, so a-(b+c)
    // keeps its bracket.
    std::vector<Expr> list;
    list.reserve(a->terms.size());
    for (const Expr& t : a->terms) list.push_back(flat(t));
    return sum(std::move(list));
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    std::vector<Expr> list;
    list.reserve(p->factors.size());
    for (const Expr& f : p->factors) list.push_back(flat(f));
    return product(std::move(list));
  }
  if (const auto* d = as<Expr::Divide>(e)) return Expr::Divide{flat(*d->numerator), flat(*d->denominator)};
  if (const auto* p = as<Expr::IntegerPower>(e)) return Expr::IntegerPower{flat(*p->base), p->exponent};
  if (const auto* c = as<Expr::Call>(e)) return Expr::Call{c->function, flat(*c->argument)};
  return e;
}

ScalarItem flat_item(const ScalarItem& item) {
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) return ScalarItem::Expression{flat(e->value)};
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item))
    return ScalarItem::Relation{r->operator_, flat(r->left), flat(r->right)};
  return item;
}

Expr canon(const Expr& e) {
  if (const auto* n = as<Expr::Negate>(e)) {
    Expr c = canon(*n->value);
    // The inner result is already canonical and carries at most one leading negation, so dropping
    // one pair is enough: -(-x) gives x, and -(-(-x)) gives -x.
    if (auto* inner = std::get_if<Expr::Negate>(&c)) return Expr(std::move(*inner->value));
    return Expr::Negate{std::move(c)};
  }
  if (const auto* a = as<Expr::Add>(e)) {
    std::vector<Expr> list;
    list.reserve(a->terms.size());
    for (const Expr& t : a->terms) list.push_back(canon(t));
    return sum(std::move(list));
  }
  if (const auto* p = as<Expr::Multiply>(e)) {
    std::vector<Expr> list;
    list.reserve(p->factors.size());
    // Tracks whether the number of negated factors is odd. (-a)·b·(-c) becomes a·b·c, and (-a)·b
    // becomes -(a·b). Signs are stripped before product runs, so that a factor such as -(a·b)
    // exposes its inner product for splicing.
    bool flip = false;
    for (const Expr& f : p->factors) {
      Expr c = canon(f);
      if (auto* inner = std::get_if<Expr::Negate>(&c)) {
        flip = !flip;
        list.push_back(std::move(*inner->value));
      } else {
        list.push_back(std::move(c));
      }
    }
    Expr body = product(std::move(list));
    if (flip) return Expr::Negate{std::move(body)};
    return body;
  }
  if (const auto* d = as<Expr::Divide>(e)) {
    Expr top = canon(*d->numerator);
    // Only the numerator gives up its sign: (-x)/2 becomes -(x/2), while x/(-2) stays as it is and
    // differs from both.
    if (auto* inner = std::get_if<Expr::Negate>(&top))
      return Expr::Negate{Expr(Expr::Divide{std::move(*inner->value), canon(*d->denominator)})};
    return Expr::Divide{std::move(top), canon(*d->denominator)};
  }
  // A minus in the base stays there, because (-x)² and -(x²) have different values.
  if (const auto* p = as<Expr::IntegerPower>(e)) return Expr::IntegerPower{canon(*p->base), p->exponent};
  if (const auto* c = as<Expr::Call>(e)) return Expr::Call{c->function, canon(*c->argument)};
  return e;
}

bool alike(const ScalarItem& a, const ScalarItem& b) {
  // Without this check a relation and a joined line holding a single relation could match, as both
  // reduce to two sides.
  if (a.index() != b.index()) return false;
  std::vector<Expr> left = canonical_sides(a);
  std::vector<Expr> right = canonical_sides(b);
  return left == right;
}

}  // namespace lumaro::slips
