// The keyboard strip and the bar ruler, drawn from the core's view: the keys sounding (right hand
// orange, left hand blue), dots on each hand's next step, the split, the current bar and the loop.
const kLowest = 21, kHighest = 108, kRuler = 26;
const black = (n) => [1, 3, 6, 8, 10].includes(n % 12);
const whitesBelow = (n) => { let c = 0; for (let k = kLowest; k < n; ++k) if (!black(k)) ++c; return c; };
const kWhites = whitesBelow(kHighest + 1);
const colours = { right: '#f28c28', left: '#2f78d0', edge: '#707070', black: '#222', split: '#c02020' };

function fit(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  return { g, width, height };
}

export function drawStrip(canvas, view) {
  const { g, width, height } = fit(canvas);
  g.clearRect(0, 0, width, height);
  const keysHeight = height - kRuler - 4, white = (width - 4) / kWhites;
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
  for (let n = kLowest; n <= kHighest; ++n) {
    if (black(n)) continue;
    const x = 2 + whitesBelow(n) * white;
    g.fillStyle = colourOf(n, '#fff'); g.fillRect(x, 2, white, keysHeight);
    g.strokeStyle = colours.edge; g.strokeRect(x, 2, white, keysHeight);
    mark(n, x, white, 2 + keysHeight);
  }
  for (let n = kLowest; n <= kHighest; ++n) {
    if (!black(n)) continue;
    const x = 2 + whitesBelow(n) * white - white * 0.3;
    g.fillStyle = colourOf(n, colours.black); g.fillRect(x, 2, white * 0.6, keysHeight * 0.6);
    mark(n, x, white * 0.6, 2 + keysHeight * 0.6);
  }
  if (view.twoHands) {
    const x = 2 + (whitesBelow(view.split) + (black(view.split) ? 0.3 : 1)) * white;
    g.strokeStyle = colours.split; g.lineWidth = 3;
    g.beginPath(); g.moveTo(x, 1); g.lineTo(x, keysHeight + 3); g.stroke(); g.lineWidth = 1;
  }
  const top = height - kRuler - 1;
  g.fillStyle = '#fff'; g.fillRect(2, top, width - 4, kRuler);
  g.strokeStyle = '#808080'; g.strokeRect(2, top, width - 4, kRuler);
  if (view.lastBar < 1) return;
  const per = (width - 4) / view.lastBar;
  if (view.loop[0] >= 0) {
    g.fillStyle = 'rgba(58,154,74,0.3)';
    g.fillRect(2 + (Math.max(view.loop[0], 1) - 1) * per, top + 1, (Math.min(view.loop[1], view.lastBar) - Math.max(view.loop[0], 1) + 1) * per, kRuler - 2);
  }
  const every = Math.max(1, Math.ceil(36 / Math.max(per, 1)));
  g.font = '12px sans-serif'; g.textBaseline = 'middle';
  for (let bar = 1; bar <= view.lastBar; ++bar) {
    const x = 2 + (bar - 1) * per;
    if (bar === view.bar) { g.fillStyle = colours.right; g.fillRect(x, top + 1, Math.max(per, 2), kRuler - 2); }
    // A score played with its repeats: each bar by its written number, a taller mark where it jumps.
    const written = view.written ? view.written[bar] : bar;
    if (view.written && bar > 1 && written !== view.written[bar - 1] + 1) { g.fillStyle = '#404040'; g.fillRect(x - 1, top, 2, kRuler); }
    if (bar === 1 || bar % every === 0) { g.fillStyle = '#404040'; g.fillText(String(written), x + 2, top + kRuler / 2); }
  }
}

// The bar under (x, y) on the ruler, -1 where there is none.
export function barAtStrip(canvas, view, x, y) {
  const height = canvas.clientHeight, width = canvas.clientWidth;
  if (!view || view.lastBar < 1 || y < height - kRuler - 1) return -1;
  return Math.min(view.lastBar, Math.max(1, 1 + Math.floor((x - 2) / ((width - 4) / view.lastBar))));
}
