// Both LaTeX writers of this folder, expressions and real domains, since each
// writes the other's parts.
#include "core/functions/latex.hpp"

namespace lumaro::functions::expression {
namespace {

// Declared ahead because write and the two helpers below call each other.
void write(std::string& out, const Expr& e);

// A factor or a power's base: a sum or a negation in parentheses.
void write_grouped(std::string& out, const Expr& e) {
  // Without the parentheses, x + 1 times y would read as x + 1 · y. Other nodes are passed on as
  // they are.
  if (std::holds_alternative<Expr::Negate>(e) || std::holds_alternative<Expr::Add>(e)) {
    out.append("\\left(");
    write(out, e);
    out.append("\\right)");
  } else {
    write(out, e);
  }
}

void write_call(std::string& out, std::string_view name, const Expr& argument) {
  // The parentheses are always written, so the argument needs no grouping of its own.
  out.append("\\operatorname{").append(short_name(name)).append("}\\left(");
  write(out, argument);
  out.append("\\right)");
}

// Appends to one string handed down the recursion, so pieces must be written in reading order. A
// node kind with no branch here adds nothing.
void write(std::string& out, const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    out.append(r->value.latex());
  } else if (const auto* a = std::get_if<Expr::Approximate>(&e)) {
    out.append(a->value.latex()).append("\\; (\\mathrm{approx.},\\;\\pm ").append(a->precision.latex()).append(")");
  } else if (std::holds_alternative<Expr::Pi>(e)) {
    out.append("\\pi");
  } else if (std::holds_alternative<Expr::E>(e)) {
    out.append("e");
  } else if (const auto* s = std::get_if<Expr::Symbol>(&e)) {
    out.append(short_name(s->id));
  } else if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    out.append("-\\left(");
    write(out, *n->value);
    out.append("\\right)");
  } else if (const auto* add = std::get_if<Expr::Add>(&e)) {
    // Sums always use a plus sign, so a difference held as a sum with a negated right side reads x
    // + -(y).
    write(out, *add->left);
    out.append(" + ");
    write(out, *add->right);
  } else if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    write_grouped(out, *m->left);
    out.append(" \\cdot ");
    write_grouped(out, *m->right);
  } else if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    // The braces already delimit both parts, so neither needs parentheses.
    out.append("\\frac{");
    write(out, *d->left);
    out.append("}{");
    write(out, *d->right);
    out.append("}");
  } else if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    write_grouped(out, *p->base);
    // The braces keep an exponent of several characters, such as 12 or -1, together in the
    // superscript.
    out.append("^{").append(std::to_string(p->exponent)).append("}");
  } else if (const auto* q = std::get_if<Expr::PositiveRealPower>(&e)) {
    write_grouped(out, *q->base);
    out.append("^{");
    write(out, *q->exponent);
    out.append("}");
  } else if (const auto* c = std::get_if<Expr::ElementaryCall>(&e)) {
    if (c->function == "abs") {
      out.append("\\left|");
      write(out, *c->argument);
      out.append("\\right|");
    } else if (c->function == "sqrt") {
      out.append("\\sqrt{");
      write(out, *c->argument);
      out.append("}");
    } else {
      write_call(out, c->function, *c->argument);
    }
  } else if (const auto* f = std::get_if<Expr::FunctionCall>(&e)) {
    write_call(out, f->function, *f->argument);
  } else if (const auto* w = std::get_if<Expr::Piecewise>(&e)) {
    out.append("\\begin{cases}");
    for (std::size_t i = 0; i < w->cases.size(); ++i) {
      const Piece& piece = w->cases[i];
      // The row break goes before every row but the first, which avoids an empty last row.
      if (i > 0) out.append("\\\\");
      write(out, *piece.value);
      // The domain writer in turn writes its bounds through latex, so expressions and domains can
      // nest in each other.
      out.append(" & ").append(short_name(piece.argument)).append("\\in ").append(piece.domain.latex());
    }
    out.append("\\end{cases}");
  } else if (const auto* ap = std::get_if<Expr::Applied>(&e)) {
    // LaTeX requires left and right delimiters to pair; the dot is an invisible partner for the
    // bar on the right. A body x^2 bound to 3 reads as (x^2) with x=3 and its domain below the
    // bar.
    out.append("\\left.\\left(");
    write(out, *ap->body);
    out.append("\\right)\\right|_{").append(short_name(ap->binding)).append("=");
    write(out, *ap->input);
    out.append("\\,\\in ").append(ap->domain.latex()).append("}");
  } else if (const auto* re = std::get_if<Expr::Restricted>(&e)) {
    out.append("\\left.\\left(");
    write(out, *re->value);
    out.append("\\right)\\right|_{");
    // A restriction binds no symbol, so the restricted expression itself is written before the
    // membership sign.
    write(out, *re->input);
    out.append("\\in ").append(re->domain.latex()).append("}");
  }
}

}  // namespace

// Keeps what follows the last colon, so a:b:x gives x and a name without a colon is unchanged. The
// result is a view into the caller's characters and must not outlive them. Names that differ only
// before the colon print alike.
std::string_view short_name(std::string_view identifier) {
  const auto colon = identifier.rfind(':');
  return colon == std::string_view::npos ? identifier : identifier.substr(colon + 1);
}

std::string latex(const Expr& expression) {
  std::string out;
  write(out, expression);
  return out;
}

}  // namespace lumaro::functions::expression

namespace lumaro::functions::domain {

std::string RealDomain::latex() const {
  using expression::latex;
  // Compared first, so that the whole line gets its own symbol instead of an interval.
  if (*this == all()) return "\\mathbb{R}";
  // With no intervals there is nothing to exclude from, so exclusions are not written.
  if (intervals.empty()) return "\\varnothing";
  std::string out;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const Interval& iv = intervals[i];
    if (i > 0) out.append("\\cup ");
    // The bracket follows the flag alone, even where the bound is missing and prints as infinity,
    // so an unbounded end needs a false flag to read as open.
    out.append(iv.lower_closed ? "[" : "(");
    out.append(iv.lower ? latex(**iv.lower) : "-\\infty");
    out.append(",");
    out.append(iv.upper ? latex(**iv.upper) : "\\infty");
    out.append(iv.upper_closed ? "]" : ")");
  }
  if (!excluded_points.empty()) {
    // All single points share one set, separated by commas.
    out.append("\\setminus\\{");
    for (std::size_t i = 0; i < excluded_points.size(); ++i) {
      if (i > 0) out.append(",");
      out.append(latex(excluded_points[i]));
    }
    out.append("\\}");
  }
  // Each family becomes its own removed set, with n running over the integers. Offset pi/2 and
  // period pi give pi/2+n(pi); the parentheses keep a period that is a sum together.
  for (const PeriodicExclusion& p : periodic_exclusions)
    out.append("\\setminus\\{")
        .append(latex(*p.offset))
        .append("+n(")
        .append(latex(*p.positive_period))
        .append("):n\\in\\mathbb{Z}\\}");
  return out;
}

}  // namespace lumaro::functions::domain
