#!/usr/bin/python3
# Reference values for the tools dock's numerical methods, computed once with
# Debian's SciPy and NumPy (python3-scipy) and kept as a fixture; the front
# end's tests read the fixture and never run Python.
#
#   /usr/bin/python3 frontend/tools/tools-reference.py > frontend/test/fixtures/tools-reference.json
import json
import math
import sys

import numpy as np
import scipy
from scipy import optimize, special, stats


def mulberry32(seed, count):
    # The published generator, written here on its own from its definition.
    state = seed & 0xFFFFFFFF
    out = []
    for _ in range(count):
        state = (state + 0x6D2B79F5) & 0xFFFFFFFF
        t = state
        t = ((t ^ (t >> 15)) * (t | 1)) & 0xFFFFFFFF
        t ^= (t + (((t ^ (t >> 7)) * (t | 61)) & 0xFFFFFFFF)) & 0xFFFFFFFF
        out.append(((t ^ (t >> 14)) & 0xFFFFFFFF) / 4294967296)
    return out


def root(f, lo, hi):
    return float(optimize.brentq(f, lo, hi, xtol=1e-300, rtol=8.9e-16, maxiter=1000))


def fnv1a(text):
    h = 0x811C9DC5
    for byte in text.encode("utf-8"):
        h ^= byte
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


points = [-6.0, -3.1, -2.5, -1.0, -0.3, 0.0, 0.2, 1.0, 2.0, 2.49, 2.5, 3.0, 4.5, 6.0, 9.0]
probabilities = [1e-9, 0.001, 0.02, 0.025, 0.1, 0.5, 0.8, 0.975, 0.98, 0.999, 1 - 1e-9]
gamma_args = [0.1, 0.5, 1.0, 2.5, 7.0, 10.5, 33.3, 171.5, 1000.0]
beta_args = [[0.5, 0.5, 0.3], [2.0, 3.0, 0.4], [5.0, 0.5, 0.9], [15.0, 0.5, 0.6], [50.0, 40.0, 0.55], [0.7, 12.0, 0.02]]
gamma_inc = [[0.5, 0.2], [1.0, 1.0], [3.0, 2.0], [3.0, 6.0], [10.0, 4.0], [10.0, 15.0], [50.0, 45.0], [250.0, 260.0]]
t_cases = [[-3.0, 1.0], [-1.2, 2.0], [0.5, 3.0], [2.228, 10.0], [1.96, 1000.0], [0.7, 0.5]]
chi_cases = [[0.5, 1.0], [3.84, 1.0], [5.99, 2.0], [18.3, 10.0], [120.0, 100.0], [0.01, 3.0]]
inverse_t = [[0.975, 10.0], [0.05, 3.0], [0.995, 1.0], [0.9, 30.0]]
inverse_chi = [[0.95, 1.0], [0.05, 10.0], [0.975, 4.0], [0.5, 50.0]]

# Logistic growth with noise, fitted by SciPy's Levenberg–Marquardt.
lx = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
ly = [2.1, 3.4, 5.6, 8.7, 13.2, 18.1, 22.9, 26.4, 28.9, 30.1, 30.9]
(c, a, b), _ = optimize.curve_fit(lambda x, c, a, b: c / (1 + a * np.exp(-b * x)), lx, ly, p0=[32, 14, 0.6], method="lm", xtol=1e-15, ftol=1e-15, maxfev=100000)
sse = float(sum((y - c / (1 + a * math.exp(-b * x))) ** 2 for x, y in zip(lx, ly)))
mean = sum(ly) / len(ly)
r2 = 1 - sse / sum((y - mean) ** 2 for y in ly)

px = [1, 2, 3, 4, 5, 6]
py = [2.0, 3.9, 9.2, 15.8, 26.1, 35.7]
quadratic = list(np.polyfit(px, py, 2)[::-1])
cubic = list(np.polyfit(px, py, 3)[::-1])
ex = [1, 2, 3, 4, 5]
ey = [3.1, 6.3, 12.2, 24.9, 49.5]
slope, intercept, r, _, _ = stats.linregress(ex, np.log(ey))

functions = {
    "x^3 - 2x - 5": (lambda x: x ** 3 - 2 * x - 5, -4, 4),
    "cos x - x": (lambda x: math.cos(x) - x, -2, 2),
    "x^2 - 2": (lambda x: x * x - 2, -3, 3),
}
zeros = {}
for name, (f, lo, hi) in functions.items():
    xs = np.linspace(lo, hi, 4001)
    found = []
    for p, q in zip(xs[:-1], xs[1:]):
        if f(p) * f(q) < 0:
            found.append(optimize.brentq(f, p, q, xtol=1e-15, rtol=8.9e-16))
    zeros[name] = {"from": lo, "to": hi, "zeros": found}

data = [12, 15, 11, 19, 15, 22, 13, 40, 17, 15, 14]
out = {
    "producedBy": f"SciPy {scipy.__version__}, NumPy {np.__version__}, Python {sys.version.split()[0]}",
    "erfc": [[x, float(special.erfc(x))] for x in points],
    "normalCdf": [[x, float(stats.norm.cdf(x))] for x in points],
    "normalInv": [[p, float(stats.norm.ppf(p))] for p in probabilities],
    "logGamma": [[x, float(special.gammaln(x))] for x in gamma_args],
    "betaRegularised": [[a, b, x, float(special.betainc(a, b, x))] for a, b, x in beta_args],
    "gammaRegularised": [[a, x, float(special.gammainc(a, x))] for a, x in gamma_inc],
    "tCdf": [[t, nu, float(stats.t.cdf(t, nu))] for t, nu in t_cases],
    "chiSquareCdf": [[x, k, float(stats.chi2.cdf(x, k))] for x, k in chi_cases],
    # The inverses as roots of SciPy's distribution functions: stats.t.ppf
    # itself is off by about 1e-9 at some points.
    "tInv": [[p, nu, root(lambda t: stats.t.cdf(t, nu) - p, -1e3, 1e3)] for p, nu in inverse_t],
    "chiSquareInv": [[p, k, root(lambda x: stats.chi2.cdf(x, k) - p, 1e-12, 1e4)] for p, k in inverse_chi],
    "binomialCdf": [[n, p, k, float(stats.binom.cdf(k, n, p))] for n, p, k in [[10, 0.5, 3], [1000, 0.3, 280], [50, 0.02, 0]]],
    "poissonCdf": [[lam, k, float(stats.poisson.cdf(k, lam))] for lam, k in [[2.0, 3], [25.0, 30], [1000.0, 1010], [7.5, 60]]],
    "geometricSf": [[p, k, float(stats.geom.sf(k - 1, p))] for p, k in [[0.2, 5], [0.5, 1], [0.01, 300]]],
    "logistic": {"x": lx, "y": ly, "c": float(c), "a": float(a), "b": float(b), "sse": sse, "r2": float(r2)},
    "polynomial": {"x": px, "y": py, "quadratic": [float(v) for v in quadratic], "cubic": [float(v) for v in cubic]},
    "exponential": {"x": ex, "y": ey, "a": math.exp(intercept), "b": math.exp(slope), "r": float(r)},
    "zeros": zeros,
    "data": {
        "values": data,
        "mean": float(np.mean(data)),
        "median": float(np.median(data)),
        "sampleVariance": float(np.var(data, ddof=1)),
        "populationVariance": float(np.var(data)),
        "correlation": float(stats.pearsonr(px, py)[0]),
    },
    "counting": {
        "comb": [[n, k, str(math.comb(n, k))] for n, k in [[13, 5], [1000, 500], [52, 5]]],
        "perm": [[n, k, str(math.perm(n, k))] for n, k in [[5, 2], [1000, 3], [20, 20]]],
        "factorial": [[n, str(math.factorial(n))] for n in [0, 1, 20, 100]],
    },
    "mulberry32": [[seed, mulberry32(seed, 5)] for seed in [0, 1, 123456, 4294967295]],
    "fnv1a": [[text, fnv1a(text)] for text in ["", "a", "123456", "Lumaro"]],
}
json.dump(out, sys.stdout, indent=1)
print()
