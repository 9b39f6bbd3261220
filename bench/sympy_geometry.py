"""SymPy's side of geometry_bench: the same 64-object construction built.

Reads one JSON object from standard input:
  {"objects": [{"id", "kind", "refs", "numbers", "branch"}, ...], "rounds": n}
and writes one JSON object:
  {"ground": "gmpy" or "python", "seconds": s, "constructions": n,
   "figures": {id: [kind, number, ...], ...}}
where s is the time of n whole constructions with sympy.geometry's exact
Point, Line, Segment and Circle, and "figures" what one more construction
made of each object, in floating values for the benchmark to set beside the
engine's: ["point", x, y], ["vector", x0, y0, x1, y1], ["line", x0, y0, x1,
y1] (two of its points), ["segment", x0, y0, x1, y1], ["circle", x, y, r],
or ["none"] for an intersection that misses. Each intersection keeps the branch the engine
keeps: along a line, the meeting point of smaller ("lower") or larger
("upper") parameter; of two circles, the point left or right of the directed
line from the first centre to the second.
"""
import json
import sys
import time

from sympy import S, cos, pi, sin
from sympy.external.gmpy import GROUND_TYPES
from sympy.geometry import Circle, Line, Point, Segment


class Vector:
    def __init__(self, origin, end):
        self.origin, self.end = origin, end


def carrier(f):
    if isinstance(f, Segment):
        return Line(f.p1, f.p2)
    return f


def meet(a, b, branch):
    if isinstance(a, Circle) and isinstance(b, Circle):
        points = a.intersection(b)
        if not points:
            return None
        d = b.center - a.center
        def side(p):
            w = p - a.center
            return d.x * w.y - d.y * w.x
        chosen = [p for p in points if (side(p) >= 0) == (branch == "left")]
        return (chosen or points)[0]
    line, other = (a, b) if isinstance(a, Line) else (b, a)
    points = line.intersection(other)
    if not points:
        return None
    if not isinstance(other, Circle):
        return points[0]
    d = line.p2 - line.p1
    key = lambda p: (p - line.p1).dot(d)
    points = sorted(points, key=key)
    return points[0] if branch == "lower" else points[-1]


def build(objects):
    made = {}
    for o in objects:
        kind, refs, nums = o["kind"], [made.get(r) for r in o["refs"]], [S(n) for n in o["numbers"]]
        if kind == "freePoint":
            f = Point(nums[0], nums[1])
        elif kind == "line":
            f = Line(refs[0], refs[1])
        elif kind == "segment":
            f = Segment(refs[0], refs[1])
        elif kind == "midpoint":
            f = refs[0].midpoint(refs[1])
        elif kind == "vector":
            f = Vector(refs[0], refs[1])
        elif kind == "circle":
            f = Circle(refs[0], nums[0])
        elif kind == "perpendicular":
            f = carrier(refs[0]).perpendicular_line(refs[1])
        elif kind == "parallel":
            f = carrier(refs[0]).parallel_line(refs[1])
        elif kind == "projection":
            f = carrier(refs[1]).projection(refs[0])
        elif kind == "intersection":
            f = meet(refs[0], refs[1], o["branch"])
        elif kind == "pointOnCircle":
            c = refs[0]
            f = Point(c.center.x + c.radius * cos(nums[0]), c.center.y + c.radius * sin(nums[0]))
        elif kind == "translation":
            v = refs[1]
            f = refs[0].translate(v.end.x - v.origin.x, v.end.y - v.origin.y)
        elif kind == "rotation":
            f = refs[0].rotate(nums[0], refs[1])
        elif kind == "reflection":
            f = refs[0].reflect(carrier(refs[1]))
        else:
            k = nums[0]
            f = refs[0].scale(k, k, refs[1])
            if isinstance(refs[0], Circle):
                f = Circle(f.center, abs(k) * refs[0].radius)
        made[o["id"]] = f
    return made


def figure(f):
    if f is None:
        return ["none"]
    if isinstance(f, Point):
        return ["point", float(f.x), float(f.y)]
    if isinstance(f, Vector):
        return ["vector", float(f.origin.x), float(f.origin.y), float(f.end.x), float(f.end.y)]
    if isinstance(f, Circle):
        return ["circle", float(f.center.x), float(f.center.y), float(f.radius)]
    kind = "segment" if isinstance(f, Segment) else "line"
    return [kind, float(f.p1.x), float(f.p1.y), float(f.p2.x), float(f.p2.y)]


def main():
    data = json.load(sys.stdin)
    objects, rounds = data["objects"], data["rounds"]
    build(objects)
    start = time.perf_counter()
    for _ in range(rounds):
        build(objects)
    seconds = time.perf_counter() - start
    figures = {name: figure(f) for name, f in build(objects).items()}
    json.dump({"ground": GROUND_TYPES, "seconds": seconds, "constructions": rounds, "figures": figures}, sys.stdout)


if __name__ == "__main__":
    main()
