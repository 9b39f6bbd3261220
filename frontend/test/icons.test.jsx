import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";

import * as icons from "../src/components/Icons.jsx";

const components = Object.entries(icons).filter(([name]) => /^[A-Z]\w*Icon$/.test(name));

describe("line icons", () => {
  it("about forty drawings, each its own", () => {
    expect(components.length).toBeGreaterThanOrEqual(40);
    expect(components).toHaveLength(Object.keys(icons.drawings).length);
    const markups = components.map(([, Drawn]) => renderToStaticMarkup(<Drawn />));
    expect(new Set(markups).size).toBe(markups.length);
  });

  it.each(components)("%s: 24 by 24 line drawing in the text colour, hidden and never focusable", (_, Drawn) => {
    const html = renderToStaticMarkup(<Drawn />);
    expect(html).toMatch(/^<svg [^>]*viewBox="0 0 24 24"/);
    for (const attribute of ['width="18"', 'height="18"', 'fill="none"', 'stroke="currentColor"', 'stroke-width="1.5"',
      'stroke-linecap="round"', 'stroke-linejoin="round"', 'aria-hidden="true"', 'focusable="false"']) {
      expect(html).toContain(attribute);
    }
    expect(html).toMatch(/<(path|circle|rect) /);
  });

  it("renders at a given size with the caller's class, and stays hidden whatever the caller passes", () => {
    const html = renderToStaticMarkup(<icons.CameraIcon size={24} className="tool" aria-hidden="false" tabIndex={0} />);
    expect(html).toContain('width="24"');
    expect(html).toContain('class="icon tool"');
    expect(html).toContain('aria-hidden="true"');
    expect(html).toContain('focusable="false"');
    expect(html).not.toContain("tabindex");
  });
});
