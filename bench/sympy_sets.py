"""Solution sets as the SymPy peer scripts write them for the benchmark to check.

A set is written as the list of its real members, each the three exact texts
[p, q, d] of the value p + q*sqrt(d) (p and q rationals "p/q", d a positive
integer; q "0" for a rational member), or None when it is no finite set of
such values (a ConditionSet, an interval, a cube root). The benchmark reads
each member back and weighs the line at it exactly, and counts the line's
real solutions itself: the set is checked, not trusted.
"""
import sympy


def member(value):
    """[p, q, d] for p + q*sqrt(d); None for a value of any other shape."""
    p, rest = value.as_coeff_Add()
    if not p.is_Rational:
        return None
    if rest == 0:
        return [str(p), "0", "1"]
    q, root = rest.as_coeff_Mul()
    if not q.is_Rational or not root.is_Pow or root.exp != sympy.S.Half or not root.base.is_Integer:
        return None
    return [str(p), str(q), str(root.base)]


def written(solutions):
    """The members of a finite set of reals, written; None for any other set."""
    if solutions == sympy.S.EmptySet:
        return []
    if not isinstance(solutions, sympy.FiniteSet):
        return None
    members = [member(value) for value in solutions]
    return None if any(m is None for m in members) else members
