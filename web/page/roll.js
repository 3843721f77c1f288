// The piano roll, painted from the core's numbers (the desktop's own picture of what comes next):
// note boxes falling towards the keys, bar lines with their written numbers, the loop's shade.
// The colours of the roll and the strip, as the desktop's: usual, and high contrast.
export const palettes = {
  usual: {
    right: '#f28c28', left: '#2f78d0', rightSoft: '#f7c08a', leftSoft: '#9cbeea', back: '#fbfaf6', barLine: '#8a8a8a',
    beatLine: '#e2e0da', text: '#404040', outline: '#202020', lit: '#ffd840', loop: 'rgba(58,154,74,0.27)', split: '#c02020',
    edge: '#707070', black: '#222', rulerBack: '#fff', rulerText: '#404040', rulerMark: '#808080', current: '#f28c28',
  },
  contrast: {
    right: '#e06000', left: '#1e78ff', rightSoft: '#a04800', leftSoft: '#1a5ac0', back: '#000', barLine: '#b0b0b0',
    beatLine: '#505050', text: '#fff', outline: '#fff', lit: '#ffd400', loop: 'rgba(0,138,0,0.24)', split: '#008a00',
    edge: '#000', black: '#000', rulerBack: '#fff', rulerText: '#000', rulerMark: '#000', current: '#e06000',
  },
};

export function fit(canvas) {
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

export function* rows(numbers, size) {
  for (let i = 0; i + size <= numbers.length; i += size) yield numbers.subarray(i, i + size);
}

export function drawRoll(canvas, roll, colours) {
  const { g, width, height } = fit(canvas);
  g.fillStyle = colours.back;
  g.fillRect(0, 0, width, height);
  if (roll.hint) {
    g.fillStyle = colours.text;
    g.font = '15px system-ui, sans-serif';
    g.textAlign = 'center'; g.textBaseline = 'middle';
    wrapText(g, roll.hint, width / 2, height / 2, width - 24);
    g.textAlign = 'start';
    return;
  }
  if (roll.loop) { g.fillStyle = colours.loop; g.fillRect(0, roll.loop[0], width, roll.loop[1] - roll.loop[0]); }
  g.strokeStyle = colours.beatLine; g.lineWidth = 1;
  g.beginPath();
  for (const left of roll.octaves) { const x = Math.round(left) + 0.5; g.moveTo(x, 0); g.lineTo(x, height); }
  for (const y of roll.beats) { g.moveTo(0, Math.round(y) + 0.5); g.lineTo(width, Math.round(y) + 0.5); }
  g.stroke();
  g.strokeStyle = colours.barLine;
  g.beginPath();
  for (const [y] of rows(roll.bars, 4)) { g.moveTo(0, Math.round(y) + 0.5); g.lineTo(width, Math.round(y) + 0.5); }
  g.stroke();
  const hands = [colours.right, colours.left], soft = [colours.rightSoft, colours.leftSoft];
  for (const [x, y, w, h, hand, , isSoft, next, lit] of rows(roll.notes, 9)) {
    const i = hand === 1 ? 1 : 0;
    g.fillStyle = lit ? colours.lit : isSoft ? soft[i] : hands[i];
    g.fillRect(x + 0.5, y, Math.max(1, w - 1), h);
    if (lit || next) {
      g.strokeStyle = lit ? hands[i] : colours.outline; g.lineWidth = 2;
      g.strokeRect(x + 1.5, y + 1, Math.max(1, w - 3), Math.max(1, h - 2));
    }
  }
  g.lineWidth = 1; g.strokeStyle = colours.outline; g.setLineDash([4, 3]);
  g.beginPath(); g.moveTo(0, roll.nowY + 0.5); g.lineTo(width, roll.nowY + 0.5); g.stroke();
  if (roll.splitX >= 0) {
    g.strokeStyle = colours.split; g.lineWidth = 2;
    g.beginPath(); g.moveTo(roll.splitX, 0); g.lineTo(roll.splitX, height); g.stroke();
  }
  g.setLineDash([]); g.lineWidth = 1;
  // The bars' numbers above their lines, on the roll's ground so notes never hide them.
  g.font = '12px system-ui, sans-serif'; g.textBaseline = 'bottom';
  for (const [y, , written] of rows(roll.bars, 4)) {
    const label = String(written), w = g.measureText(label).width + 6;
    if (y < 0 || y - 16 > height) continue;
    g.fillStyle = colours.back; g.fillRect(2, y - 16, w, 15);
    g.fillStyle = colours.text; g.fillText(label, 5, y - 2);
  }
}

function wrapText(g, text, x, y, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    const next = line ? `${line} ${word}` : word;
    if (g.measureText(next).width > width && line) { lines.push(line); line = word; } else line = next;
  }
  lines.push(line);
  lines.forEach((l, i) => g.fillText(l, x, y + (i - (lines.length - 1) / 2) * 19));
}
