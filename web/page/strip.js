// The keyboard strip and the bar ruler, painted from the core's layout (the desktop's own): the
// keys sounding (right hand orange, left hand blue), dots on each hand's next step, the split, the
// current bar, the loop and where a score's played order jumps. Its keys are the roll's, so each
// column of the roll stands over its key.
import { fit, rows } from './roll.js';

export function drawStrip(canvas, strip, colours) {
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
  // The numbers where the core placed them (the window's rule), each with a tick at its bar's start.
  g.font = RULER_FONT; g.textBaseline = 'middle';
  for (const [bar, textLeft, shown] of rows(strip.labels, 3)) {
    g.fillRect(left + (bar - 1) * per, top, 1, 6);
    g.fillText(String(shown), textLeft, top + rulerH / 2);
  }
}

export const RULER_FONT = '12px sans-serif';
// The width of a digit in the ruler's font, for the core to place the numbers clear of each other.
let digit = 0;
export function rulerDigitWidth(canvas) {
  if (!digit) {
    const g = canvas.getContext('2d');
    g.font = RULER_FONT;
    digit = g.measureText('0123456789').width / 10;
  }
  return digit;
}
