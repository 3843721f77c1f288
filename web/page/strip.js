// The keyboard strip and the bar ruler, painted from the core's layout (the desktop's own): the
// keys sounding (right hand orange, left hand blue), dots on each hand's next step, the split, the
// current bar, the loop and where a score's played order jumps. Its keys are the roll's, so each
// column of the roll stands over its key.
import { fit, rows } from './roll.js';

export function drawStrip(canvas, view, strip, colours) {
  const { g, width, height } = fit(canvas);
  g.clearRect(0, 0, width, height);
  const hands = [colours.right, colours.left];
  for (const [x, y, w, h, , black, sounding, nextRight, nextLeft] of rows(strip.keys, 9)) {
    g.fillStyle = sounding >= 0 ? hands[sounding] : black ? colours.black : '#fff';
    g.fillRect(x, y, w, h);
    if (!black) { g.strokeStyle = colours.edge; g.strokeRect(x, y, w, h); }
    [nextRight, nextLeft].forEach((next, i) => {
      if (!next) return;
      const d = Math.max(4, w * 0.55);
      g.fillStyle = hands[i];
      g.beginPath(); g.arc(x + w / 2, y + h - d, d / 2, 0, 2 * Math.PI); g.fill();
    });
  }
  if (strip.splitX >= 0) {
    g.strokeStyle = colours.split; g.lineWidth = 3;
    g.beginPath(); g.moveTo(strip.splitX, strip.keysTop - 1); g.lineTo(strip.splitX, strip.keysBottom); g.stroke();
    g.lineWidth = 1;
  }
  const { rulerX: left, rulerY: top, rulerW, rulerH, perBar: per, lastBar } = strip;
  g.fillStyle = colours.rulerBack; g.fillRect(left, top, rulerW, rulerH);
  g.strokeStyle = colours.rulerMark; g.strokeRect(left, top, rulerW, rulerH);
  if (lastBar < 1) return;
  if (strip.loop) { g.fillStyle = colours.loop; g.fillRect(strip.loop[0], top + 1, strip.loop[1] - strip.loop[0], rulerH - 2); }
  if (strip.currentBar >= 1) {
    g.fillStyle = colours.current;
    g.fillRect(left + (strip.currentBar - 1) * per, top + 1, Math.max(per, 2), rulerH - 2);
  }
  g.fillStyle = colours.rulerText;
  for (const x of strip.jumps) g.fillRect(x - 1, top, 2, rulerH);
  // A score played with its repeats: each bar by its written number.
  const every = Math.max(1, Math.ceil(36 / Math.max(per, 1)));
  g.font = '12px sans-serif'; g.textBaseline = 'middle';
  for (let bar = 1; bar <= lastBar; ++bar) {
    if (bar === 1 || bar % every === 0) g.fillText(String(view.written ? view.written[bar] : bar), left + (bar - 1) * per + 2, top + rulerH / 2);
  }
}
