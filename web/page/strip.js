// The keyboard strip and the bar ruler, drawn from the core's view: the keys sounding (right hand
// orange, left hand blue), dots on each hand's next step, the split, the current bar and the loop.
// Its keys are the roll's (`range`), so each column of the roll stands over its key.
import { fit, isBlack as black, keySpan } from './roll.js';

const kRuler = 26;

export function drawStrip(canvas, view, range, colours) {
  const { g, width, height } = fit(canvas);
  g.clearRect(0, 0, width, height);
  const { lowest, highest } = range;
  const keysHeight = height - kRuler - 4;
  const span = (n) => keySpan(n, lowest, highest, 2, width - 4);
  const colourOf = (n, idle) => view.hands[0].sounding.includes(n) ? colours.right
    : view.hands[1].sounding.includes(n) ? colours.left : idle;
  const mark = (n, x, w, bottom) => {
    view.hands.forEach((hand, i) => {
      if (!hand.next.includes(n)) return;
      g.fillStyle = i === 0 ? colours.right : colours.left;
      const d = Math.max(4, w * 0.55);
      g.beginPath(); g.arc(x + w / 2, bottom - d, d / 2, 0, 2 * Math.PI); g.fill();
    });
  };
  for (let n = lowest; n <= highest; ++n) {
    if (black(n)) continue;
    const { left: x, width: w } = span(n);
    g.fillStyle = colourOf(n, '#fff'); g.fillRect(x, 2, w, keysHeight);
    g.strokeStyle = colours.edge; g.strokeRect(x, 2, w, keysHeight);
    mark(n, x, w, 2 + keysHeight);
  }
  for (let n = lowest; n <= highest; ++n) {
    if (!black(n)) continue;
    const { left: x, width: w } = span(n);
    g.fillStyle = colourOf(n, colours.black); g.fillRect(x, 2, w, keysHeight * 0.6);
    mark(n, x, w, 2 + keysHeight * 0.6);
  }
  if (view.twoHands && view.split >= lowest && view.split < highest) {
    const after = span(view.split), x = after.left + after.width;
    g.strokeStyle = colours.split; g.lineWidth = 3;
    g.beginPath(); g.moveTo(x, 1); g.lineTo(x, keysHeight + 3); g.stroke(); g.lineWidth = 1;
  }
  const top = height - kRuler - 1;
  g.fillStyle = colours.rulerBack; g.fillRect(2, top, width - 4, kRuler);
  g.strokeStyle = colours.rulerMark; g.strokeRect(2, top, width - 4, kRuler);
  if (view.lastBar < 1) return;
  const per = (width - 4) / view.lastBar;
  if (view.loop[0] >= 0) {
    g.fillStyle = colours.loop;
    g.fillRect(2 + (Math.max(view.loop[0], 1) - 1) * per, top + 1, (Math.min(view.loop[1], view.lastBar) - Math.max(view.loop[0], 1) + 1) * per, kRuler - 2);
  }
  const every = Math.max(1, Math.ceil(36 / Math.max(per, 1)));
  g.font = '12px sans-serif'; g.textBaseline = 'middle';
  for (let bar = 1; bar <= view.lastBar; ++bar) {
    const x = 2 + (bar - 1) * per;
    if (bar === view.bar) { g.fillStyle = colours.current; g.fillRect(x, top + 1, Math.max(per, 2), kRuler - 2); }
    // A score played with its repeats: each bar by its written number, a taller mark where it jumps.
    const written = view.written ? view.written[bar] : bar;
    if (view.written && bar > 1 && written !== view.written[bar - 1] + 1) { g.fillStyle = colours.rulerText; g.fillRect(x - 1, top, 2, kRuler); }
    if (bar === 1 || bar % every === 0) { g.fillStyle = colours.rulerText; g.fillText(String(written), x + 2, top + kRuler / 2); }
  }
}

// The bar under (x, y) on the ruler, -1 where there is none.
export function barAtStrip(canvas, view, x, y) {
  const height = canvas.clientHeight, width = canvas.clientWidth;
  if (!view || view.lastBar < 1 || y < height - kRuler - 1) return -1;
  return Math.min(view.lastBar, Math.max(1, 1 + Math.floor((x - 2) / ((width - 4) / view.lastBar))));
}
