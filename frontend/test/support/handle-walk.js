// The walk of a drawing's handles: each handle dragged about its drawing and
// moved by the arrow keys and, at every place, the names of the drawing
// checked against the rings of its handles (roundRingFaults) and against the
// drawing's box (cutNameFaults).
import { stillFrame } from "./corrector-checks.js";
import { cutNameFaults, roundRingFaults } from "./layout-faults.js";

// Where a handle is taken by the pointer, as parts of its drawing's width and
// height: the middle, a little past each side and each corner (so that it
// goes as far as it can that way), and two places between.
const PLACES = [[0.5, 0.5], [-0.05, 0.5], [1.05, 0.5], [0.5, -0.05], [0.5, 1.05], [-0.05, -0.05], [1.05, -0.05], [-0.05, 1.05], [1.05, 1.05], [0.25, 0.75], [0.75, 0.25]];
// How many presses of each arrow key a handle is moved by, at most.
const PRESSES = 12;

// Each handle the keyboard reaches in the drawings `drawings` holds (a
// locator): dragged by the pointer to each of PLACES, then moved by each
// arrow key in turn until it goes no further (or PRESSES times); at each
// place, with the handle focused as by the keyboard, no handle's ring covers
// a name and no name runs past the drawing's box. Answers the faults, each
// saying where the handle was taken, and a fault for a handle the walk could
// not take to three places (or values: a drawing fitted to its points keeps
// the point it drags where it is) at least.
export async function handleWalkFaults(page, drawings) {
  const faults = new Set();
  const window = page.viewportSize();
  for (let d = 0, count = await drawings.count(); d < count; d++) {
    const drawing = drawings.nth(d);
    const handles = drawing.locator("[role=slider][tabindex]");
    for (let h = 0, many = await handles.count(); h < many; h++) {
      const handle = handles.nth(h);
      const name = await handle.getAttribute("aria-label");
      const been = new Set();
      const where = async () => {
        const box = await handle.boundingBox();
        return `${Math.round(box.x)},${Math.round(box.y)} ${await handle.getAttribute("aria-valuetext")}`;
      };
      // `place`: where the handle stands, read after a still frame already.
      const look = async (how, place) => {
        if (place === undefined) await stillFrame(page);
        been.add(place ?? (await where()));
        await drawing.evaluate((svg, index) => {
          svg.querySelectorAll("[role=slider][tabindex]")[index].focus({ focusVisible: true });
          svg.setAttribute("data-handle-walk", "");
        }, h);
        const found = [...(await page.evaluate(roundRingFaults, "[data-handle-walk]")), ...(await page.evaluate(cutNameFaults, "[data-handle-walk]"))];
        await drawing.evaluate((svg) => svg.removeAttribute("data-handle-walk"));
        for (const fault of found) faults.add(`${name} ${how}: ${fault}`);
      };
      for (const [fx, fy] of PLACES) {
        await drawing.scrollIntoViewIfNeeded();
        const box = await drawing.boundingBox();
        const from = await handle.boundingBox();
        const to = [Math.min(window.width - 1, Math.max(1, box.x + fx * box.width)), Math.min(window.height - 1, Math.max(1, box.y + fy * box.height))];
        await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
        await page.mouse.down();
        await page.mouse.move(...to, { steps: 6 });
        await page.mouse.up();
        await look(`dragged to (${fx}, ${fy}) of its drawing`);
      }
      for (const key of ["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown"]) {
        await handle.focus();
        let before = await where();
        for (let press = 1; press <= PRESSES; press++) {
          await page.keyboard.press(key);
          await stillFrame(page);
          const after = await where();
          if (after === before) break;
          await look(`moved by ${key} ${press} time(s)`, after);
          before = after;
        }
      }
      if (been.size < 3) faults.add(`${name} was taken to ${been.size} place(s) only`);
    }
  }
  return [...faults];
}
