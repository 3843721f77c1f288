// The page: the same core as the desktop program (WebAssembly), the page's keys, taps and Web MIDI
// in, Web MIDI and the page's own synthesizer out.
import { mxlScore } from './mxl.js';
import { checkXml, firstAttributeOf } from './xml.js';
import { Synth } from './synth.js';
import { rememberPiece, recentPieces, recalledPiece, offerOfPieces } from './recent.js';
import { drawStrip, rulerDigitWidth } from './strip.js';
import { drawRoll, palettes } from './roll.js';
import { movementInputs, setupMovement } from './movement.js';
import { makeListening } from './listen.js';
import { setupMenus } from './menus.js';
import { setupLook } from './look.js';
import { readingWorker } from './reading.js';
import { download, setupBalance } from './balance.js';

const $ = (id) => document.getElementById(id);
const KEYBOARD = 'Computer keyboard';
const SYNTH = 'Built-in synthesizer';

let midiAccess = null;
// The one way to the MIDI devices: the browser's Web MIDI, or the double a test puts in its place
// (window.brenvoladaMidi, a function as navigator.requestMIDIAccess, set before the page loads).
const requestMidi = window.brenvoladaMidi ??
  (navigator.requestMIDIAccess ? (options) => navigator.requestMIDIAccess(options) : null);
const synth = new Synth();
let view = null;
let renderPending = false;  // a redraw is asked for the next frame
let timer = 0;              // the next time something waits to sound
let playerMade = false;     // the core tells of changes while the player is being made
let loadingSound = false;   // Start pressed, waiting for the built-in synthesizer's sound

// The newest message on top, under the progress line where the player looks; the oldest go.
function sayLine(line) {
  $('messages').prepend(line);
  while ($('messages').childElementCount > 40) $('messages').lastElementChild.remove();
  $('messages').scrollTop = 0;
}
function say(text) {
  const line = document.createElement('p');
  line.textContent = text;
  sayLine(line);
}

const core = await BrenvoladaCore({ brvCheckXml: checkXml, brvFirstAttribute: firstAttributeOf });
const player = new core.Player({
  send: (output, status, d1, d2, due) => sendTo(output, status, d1, d2, due),
  message: (text) => { say(text); },
  // A notice shows once with "Do not show this again", as on the desktop; the page remembers.
  notice: (key, text) => {
    // The desktop's note that a converted MIDI file was written beside it does not hold here.
    if (key === 'midixml-generated' || localStorage.getItem(`brenvolada-hide-${key}`) === 'yes') return;
    const line = document.createElement('p');
    line.className = 'notice';
    const hide = document.createElement('button');
    hide.type = 'button';
    hide.textContent = 'Do not show this again';
    hide.addEventListener('click', () => { localStorage.setItem(`brenvolada-hide-${key}`, 'yes'); line.remove(); });
    const words = document.createElement('span');
    words.textContent = text;
    line.append(words, hide);  // beside the notice's first line, never scrolled out of sight
    sayLine(line);
  },
  status: (part, text) => {
    if (!text) return;
    if (part === 0) $('midi-help').textContent = text; else if (part === 2) say(text);
  },
  changed: () => { if (playerMade) requestRender(); },
});
playerMade = true;

// --- Devices ---------------------------------------------------------------------------------

let movement = null;  // the camera and the microphone (set up below)

function deviceNames() {
  const inputs = [KEYBOARD], outputs = [SYNTH];
  midiAccess?.inputs.forEach((port) => inputs.push(port.name));
  midiAccess?.outputs.forEach((port) => outputs.push(port.name));
  inputs.push(...movementInputs(core));
  return { inputs, outputs };
}

function listDevices() {
  const chosenIn = $('input').value, chosenOut = $('output').value;
  const { inputs, outputs } = deviceNames();
  player.setDevices(inputs, outputs);
  for (const [select, names, chosen] of [[$('input'), inputs, chosenIn], [$('output'), outputs, chosenOut]]) {
    select.replaceChildren(...names.map((n) => new Option(n, n)));
    if (names.includes(chosen)) select.value = chosen;
  }
  chooseDevices();
}

function chooseDevices() {
  const { inputs, outputs } = deviceNames();
  player.choose(inputs.indexOf($('input').value), outputs.indexOf($('output').value));
  showInputSettings();
  movement?.choose($('input').value);
}

// Each input device has its own settings (a keyboard that bounces, a switch that cannot be held),
// kept in the browser by the device's name, as the desktop keeps them.
const inputFields = { guard: 0, 'guard-any': false, latch: false, loudness: 0, fixed: 80, floor: 1 };
const inputKey = () => `brenvolada.input.${$('input').value}`;
function showInputSettings() {
  let saved = {};
  try { saved = JSON.parse(localStorage.getItem(inputKey()) ?? '{}') ?? {}; } catch { saved = {}; }
  for (const [id, standard] of Object.entries(inputFields)) {
    const value = saved[id] ?? standard;
    if (typeof standard === 'boolean') $(id).checked = value === true; else $(id).value = String(value);
  }
  $('input-legend').textContent = `Input: ${$('input').value}`;
  applyInputSettings();
}
function applyInputSettings() {
  const number = (id, low, high, standard) => {
    const n = Math.round(Number($(id).value));
    return Number.isFinite(n) && $(id).value !== '' ? Math.min(high, Math.max(low, n)) : standard;
  };
  const values = { guard: number('guard', 0, 300, 0), 'guard-any': $('guard-any').checked, latch: $('latch').checked,
    loudness: number('loudness', 0, 3, 0), fixed: number('fixed', 1, 127, 80), floor: number('floor', 1, 127, 1) };
  player.inputSettings(values.guard, values['guard-any'], values.latch, values.loudness, values.fixed, values.floor);
  return values;
}
for (const id of Object.keys(inputFields)) {
  $(id).addEventListener('change', () => {
    const values = applyInputSettings();
    for (const [field, value] of Object.entries(values)) if (typeof value !== 'boolean') $(field).value = String(value);
    localStorage.setItem(inputKey(), JSON.stringify(values));
  });
}

function listen(port) {
  port.onmidimessage = (event) => {
    const [status, d1 = 0, d2 = 0] = event.data;
    if (player.key(port.name, status, d1, d2)) keepTime();
    else if ((status & 0xf0) === 0x90 && d2 > 0) sayToStart();
  };
}

// MIDI devices are asked for when the player looks for them (Options, where they are chosen), or
// at once where the browser already allows them: a player without MIDI gear is never asked.
let midiAsked = null;
function askForMidi() {
  midiAsked ??= (async () => {
    if (!requestMidi) {
      $('midi-help').textContent = 'This browser cannot reach MIDI keyboards: play with the computer keyboard or the tap area.';
      return;
    }
    $('midi-help').textContent = 'The browser may ask whether this page may use your MIDI devices: allow it to play with a MIDI keyboard.';
    try {
      midiAccess = await requestMidi({ sysex: false });
      // Told of changes before the ports are listed, so a device that comes meanwhile is not missed.
      midiAccess.onstatechange = (event) => {
        if (event.port.type === 'input' && event.port.state === 'connected') listen(event.port);
        listDevices();
      };
      midiAccess.inputs.forEach(listen);
      $('midi-help').textContent = '';
    } catch {
      $('midi-help').textContent = 'MIDI devices were not allowed: play with the computer keyboard or the tap area.';
    }
    listDevices();
  })();
  return midiAsked;
}
async function midiAllowed() {
  try { return (await navigator.permissions.query({ name: 'midi' })).state === 'granted'; } catch { return false; }
}

// --- Time: what a press leaves waiting sounds as time passes ----------------------------------

// Playing starts with "Start playing", as on the desktop: a key, a tap or a note before it says so,
// once until the player starts.
// The line goes once playing starts, and while Start waits for the sound there is nothing to say.
let toldToStart = null;
function sayToStart() {
  if (toldToStart || loadingSound || view?.playing || view?.hands?.[0]?.steps + view?.hands?.[1]?.steps === 0) return;
  say('Press "Start playing" first: then every key, tap or note plays the next step.');
  toldToStart = $('messages').firstElementChild;
}
function startedPlaying() {
  toldToStart?.remove();
  toldToStart = null;
}

// The worker wakes the page a little before the next waiting note is due; without workers, the
// page's timers. A MIDI output takes notes stamped ahead: what falls due within the look-ahead goes
// at once, for its written time, so a wake-up a few milliseconds late never makes a note late. The
// look-ahead stays short because a note sent cannot be called back: a press that comes before it
// would otherwise hear the rest of the last beat after its own notes. The built-in synthesizer
// plays what it gets at once, so it gets each note at its time.
const kLookAheadMs = 10;
const clock = typeof Worker === 'function' ? new Worker('clock.js') : null;
clock?.addEventListener('message', () => keepTime());
function keepTime() {
  clearTimeout(timer);
  const ahead = $('output').value === SYNTH ? 0 : kLookAheadMs;
  const due = player.soundDue(ahead);
  const wake = due < 0 ? -1 : Math.max(0, due - ahead);
  if (clock) clock.postMessage(wake);
  else if (wake >= 0) timer = setTimeout(keepTime, wake);
  requestRender();
}

// --- The view --------------------------------------------------------------------------------

function requestRender() {
  if (renderPending) return;
  renderPending = true;
  requestAnimationFrame(render);
}

let barsShown = Number(localStorage.getItem('brenvolada.bars') ?? 4);
function render() {
  renderPending = false;
  view = player.view();
  const colours = document.documentElement.classList.contains('contrast') ? palettes.contrast : palettes.usual;
  const rollCanvas = $('roll');
  const roll = player.roll(rollCanvas.clientWidth, rollCanvas.clientHeight, barsShown);
  drawRoll(rollCanvas, roll, colours);
  // A score clock runs in the beat and bar modes: the roll moves with it, frame by frame.
  if (roll.moving && !matchMedia('(prefers-reduced-motion: reduce)').matches) requestRender();
  $('progress').textContent = view.progress;
  $('title').textContent = view.title || 'No piece open';
  if (document.activeElement !== $('bar')) $('bar').value = view.writtenBar;  // never under the player's typing
  $('play-repeats').checked = view.playRepeats;
  $('play-repeats').disabled = !view.score;
  $('ornaments').value = view.ornamentsEach ? '1' : '0';
  $('ornaments').disabled = !view.score;
  $('start').disabled = view.playing || loadingSound;
  $('stop').disabled = !view.playing;
  // As on the desktop, the devices are chosen while not playing: Start opens them.
  $('input').disabled = view.playing;
  $('output').disabled = view.playing;
  const stripCanvas = $('strip');
  drawStrip(stripCanvas, player.strip(stripCanvas.clientWidth, stripCanvas.clientHeight, rulerDigitWidth(stripCanvas)), colours);
  $('tap-text').textContent = view.twoHands ? 'Tap: left hand  |  right hand'
    : 'Tap here to play (near the top: loud, near the bottom: soft)';
}

// --- Opening pieces --------------------------------------------------------------------------

async function openFiles(files) {
  const list = [...files];
  const piece = list.find((f) => !f.name.toLowerCase().endsWith('.map'));
  if (!piece) { say('Choose a piece (a MIDI file or a MusicXML score), with its .map file if you have one.'); return; }
  const map = list.find((f) => f.name.toLowerCase().endsWith('.map'));
  const bytes = new Uint8Array(await piece.arrayBuffer());
  const mapBytes = map ? new Uint8Array(await map.arrayBuffer()) : null;
  if (await openBytes(piece.name, bytes, mapBytes)) await rememberPiece(piece.name, bytes, mapBytes);
  await showRecent();
}

// Pieces are read first by the reading worker (reading.js), away from the music.
const readAhead = readingWorker();

let latestOpening = 0;  // a file chosen while another is read is the one that opens
// `known`: a file the page brings itself (the demo), which needs no reading first.
async function openBytes(name, bytes, mapBytes, known = false) {
  const opening = ++latestOpening;
  let file = name;
  let score = bytes;
  if (name.toLowerCase().endsWith('.mxl')) {
    const unpacked = mxlScore(bytes);
    if (unpacked.error) { say(unpacked.error); return false; }
    score = unpacked.score;
    file = name.replace(/\.mxl$/i, '.musicxml');
  }
  const slow = setTimeout(() => say(`Reading "${name}" ...`), 300);
  const { refusal, readings } = known ? { refusal: '', readings: null }
    : await readAhead(file, score, mapBytes, player.readingStart(file));
  clearTimeout(slow);
  if (opening !== latestOpening) return false;
  if (refusal) { say(refusal); return false; }
  const goes = player.mapToLetGo();  // a map changed since it was read goes with its piece
  if (goes && !window.confirm(`${goes}\n\nLet it go? (Cancel keeps the piece open: "Download the map (.map)" saves it.)`)) {
    return false;
  }
  player.takeReadings(readings);
  const opened = player.open(file, score, mapBytes, refusal === '');
  if (opened) {
    current = { name, bytes };
    document.querySelector('#messages .offer')?.remove();
  }
  fillPicker();
  showMap();
  requestRender();
  return opened;
}

// --- The voice balance ------------------------------------------------------------------------

let current = null;  // the piece open: its name and bytes, kept again with each change of its map
const showMap = setupBalance({
  player, say, changed: requestRender, shownBar: () => view?.writtenBar,
  mapChanged: async (mapBytes) => {
    if (!current) return;
    await rememberPiece(current.name, current.bytes, mapBytes);
    await showRecent();
  },
});

async function showRecent() {
  const names = await recentPieces();
  $('recent').replaceChildren(new Option('Recent pieces', ''), ...names.map((n) => new Option(n, n)));
}

// --- Hands -----------------------------------------------------------------------------------

let facts = { voices: [], suggestion: null };
const noteName = (n) => core.noteName(n);  // as the desktop spells it: "C4", "F#4", "Bb3"
function fillPicker() {
  facts = player.voices();
  const options = () => [new Option('none', '0'), ...facts.voices.map((v) => new Option(
    `${v.number}${v.name ? ' ' + v.name : ''}${v.notes ? ` (${noteName(v.lowest)}-${noteName(v.highest)}, ${v.notes} notes)` : ' (no notes)'}`,
    String(v.number)))];
  for (const id of ['right-first', 'right-last', 'left-first', 'left-last']) $(id).replaceChildren(...options());
  suggest();
}
function suggest() {
  const s = facts.suggestion;
  if (!s) return;
  $('right-first').value = s.rightFirst; $('right-last').value = s.rightLast;
  $('left-first').value = s.leftFirst; $('left-last').value = s.leftLast;
  $('split').value = s.split;
  $('split-name').textContent = noteName(s.split);
  $('suggest-how').textContent = s.how;
}
function applyHands() {
  const n = (id) => Number($(id).value);
  player.twoHands(n('right-first'), n('right-last'), n('left-first'), n('left-last'), n('split'));
  requestRender();
}

// `due`: for a note that waited, its written time on the core's clock; Web MIDI gets it stamped
// with that time on the page's clock (never early: it is due), late only by the wake-up's delay.
const coreClockOffset = performance.now() - core.clockNow();
// A key's note-off never goes out before a note-on of that key sent ahead of its time: a note let go
// (or stopped) early ends as it starts, and never hangs.
const noteOnStamps = new Map();
function stampFor(output, status, d1, d2, at) {
  const kind = status & 0xf0;
  if (kind !== 0x80 && kind !== 0x90) return at;
  const key = `${output} ${status & 0x0f} ${d1}`;
  const on = noteOnStamps.get(key);
  if (kind === 0x90 && d2 > 0) {
    noteOnStamps.set(key, Math.max(at ?? 0, on ?? 0));
    return at;
  }
  noteOnStamps.delete(key);
  return on !== undefined && on > (at ?? performance.now()) ? on : at;
}
function sendTo(output, status, d1, d2, due) {
  if (output === SYNTH) synth.send(status, d1, d2);
  else {
    const at = stampFor(output, status, d1, d2, due === undefined ? undefined : due + coreClockOffset);
    midiAccess?.outputs.forEach((port) => { if (port.name === output) port.send([status, d1, d2], at); });
  }
}
const { listenTo, stopListening } = makeListening({ player, synth, sendTo, say, output: () => $('output').value, SYNTH });

// --- Keys and taps ---------------------------------------------------------------------------

const rows = [
  ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus', 'Equal'],
  ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft', 'BracketRight'],
  ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote'],
  ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash'],
];
const keypad = ['Numpad1', 'Numpad2', 'Numpad3', 'Numpad4', 'Numpad5', 'Numpad6', 'Numpad7', 'Numpad8', 'Numpad9', 'Numpad0'];
function placeOf(code) {
  for (let row = 0; row < rows.length; ++row) { const c = rows[row].indexOf(code); if (c >= 0) return [row, c]; }
  if (keypad.includes(code)) return [0, keypad.indexOf(code)];
  return { Space: [4, 0], Enter: [4, 1], NumpadEnter: [4, 2] }[code] ?? null;
}
const held = new Map();
function typing(target) {
  return target instanceof HTMLInputElement && target.type !== 'radio' && target.type !== 'checkbox' ||
    target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
}
// Space and Enter on a focused control press it (Stop, "<", Go to bar, a check box): a player who
// uses only the keyboard can always stop and move. They play where no control has the focus.
function controlTakes(event) {
  const t = event.target;
  return ['Space', 'Enter', 'NumpadEnter'].includes(event.code) &&
    (t instanceof HTMLButtonElement || t instanceof HTMLInputElement || t instanceof HTMLAnchorElement ||
     t instanceof HTMLSelectElement || t?.tagName === 'SUMMARY');
}
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    player.allNotesOff();
    const open = document.querySelector('details.menu[open]');
    if (open) { open.open = false; open.querySelector('summary').focus(); }
    return;
  }
  if (typing(event.target) || controlTakes(event) || event.ctrlKey || event.metaKey || event.altKey) return;
  if (!view?.playing && placeOf(event.code)) { sayToStart(); return; }
  if (!view?.playing || $('input').value !== KEYBOARD) return;
  const place = placeOf(event.code);
  if (!place) return;
  event.preventDefault();
  if (event.repeat || held.has(event.code)) return;
  const down = core.computerKey(place[0], place[1], true, view.twoHands, view.split);
  const up = core.computerKey(place[0], place[1], false, view.twoHands, view.split);
  if (!down) return;
  held.set(event.code, up);
  if (player.key(KEYBOARD, ...down)) keepTime();
});
document.addEventListener('keyup', (event) => {
  const up = held.get(event.code);
  if (!up) return;
  held.delete(event.code);
  event.preventDefault();
  if (player.key(KEYBOARD, ...up)) keepTime();
});
window.addEventListener('blur', () => { for (const up of held.values()) player.key(KEYBOARD, ...up); held.clear(); });

// The tap area maps as the desktop's: height to loudness, halves to hands, a key of its own per pointer.
const taps = new Map();
$('tap').addEventListener('pointerdown', (event) => {
  event.preventDefault();
  synth.resume();
  if (!view?.playing) sayToStart();
  const area = $('tap').getBoundingClientRect();
  const left = view?.twoHands && event.clientX - area.left < area.width / 2;
  const key = core.tapKey(Boolean(left), view?.split ?? 60, [...taps.values()].map((m) => m[1]));
  taps.set(event.pointerId, [0x85, key, 0]);
  $('tap').setPointerCapture(event.pointerId);
  $('tap').classList.add('down');
  if (player.key(KEYBOARD, 0x95, key, core.tapVelocity(event.clientY - area.top, area.height))) keepTime();
});
for (const type of ['pointerup', 'pointercancel']) {
  $('tap').addEventListener(type, (event) => {
    const up = taps.get(event.pointerId);
    if (!up) return;
    taps.delete(event.pointerId);
    if (!taps.size) $('tap').classList.remove('down');
    if (player.key(KEYBOARD, ...up)) keepTime();
  });
}

// A pointer resting on the tap area plays (the desktop's core detector): the key it strikes is held
// while it rests and comes up when it moves away or leaves; a ring fills while it rests.
let resting = null;
let restTimer = 0;
const seconds = () => performance.now() / 1000;
function restKey(down, x, y) {
  const area = $('tap').getBoundingClientRect();
  if (down) {
    const left = view?.twoHands && x < area.width / 2;
    const key = core.tapKey(Boolean(left), view?.split ?? 60, [...taps.values()].map((m) => m[1]));
    taps.set('rest', [0x85, key, 0]);
    $('tap').classList.add('down');
    if (!view?.playing) sayToStart();
    if (player.key(KEYBOARD, 0x95, key, core.tapVelocity(y, area.height))) keepTime();
    return;
  }
  const up = taps.get('rest');
  if (!up) return;
  taps.delete('rest');
  if (!taps.size) $('tap').classList.remove('down');
  if (player.key(KEYBOARD, ...up)) keepTime();
}
function showRest() {
  const done = resting ? resting.progress(seconds()) : 0;
  $('rest-ring').style.display = done > 0 ? 'block' : 'none';
  $('rest-fill').setAttribute('stroke-dasharray', `${Math.round(done * 100)} 100`);
}
function restMoved(event, inside) {
  if (!resting) return;
  const area = $('tap').getBoundingClientRect();
  const x = event.clientX - area.left, y = event.clientY - area.top;
  const held = resting.holding();
  if (resting.moved(x, y, inside, seconds())) restKey(true, x, y);
  if (held && !resting.holding()) restKey(false);
  $('rest-ring').style.left = `${x}px`;
  $('rest-ring').style.top = `${y}px`;
  clearInterval(restTimer);
  if (inside) {
    restTimer = setInterval(() => {
      if (resting?.tick(seconds())) restKey(true, x, y);
      showRest();
    }, 30);
  }
  showRest();
}
function chooseRest(millis) {
  clearInterval(restTimer);
  restKey(false);
  resting?.delete();
  resting = millis > 0 ? new core.RestingPointer(millis / 1000) : null;
  $('rest').value = String(millis);
  localStorage.setItem('brenvolada.restMillis', String(millis));
  showRest();
}
$('tap').addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse' || event.pointerType === 'pen') restMoved(event, true); });
$('tap').addEventListener('pointerleave', (event) => restMoved(event, false));
$('rest').addEventListener('change', () => chooseRest(Number($('rest').value)));
chooseRest(Number(localStorage.getItem('brenvolada.restMillis') ?? 0));

// The camera and the microphone play as any input does, through the core's detectors.
movement = setupMovement({
  core, $, seconds,
  hands: () => [Boolean(view?.twoHands), view?.split ?? 60],
  play: (input, message) => {
    if (player.key(input, ...message)) keepTime();
    else if ((message[0] & 0xf0) === 0x90 && message[2] > 0) sayToStart();
  },
});

// --- Controls --------------------------------------------------------------------------------

$('file').addEventListener('change', (event) => openFiles(event.target.files));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => { event.preventDefault(); openFiles(event.dataTransfer.files); });
$('demo').addEventListener('click', openDemo);
$('recent').addEventListener('change', async () => {
  const piece = await recalledPiece($('recent').value);
  if (piece) openBytes(piece.name, piece.bytes, piece.map);
  $('recent').value = '';
});
$('input').addEventListener('change', chooseDevices);
$('output').addEventListener('change', chooseDevices);
for (const radio of document.querySelectorAll('input[name=hands]')) {
  radio.addEventListener('change', () => {
    const two = radio.value === 'two' && radio.checked;
    $('picker').hidden = !two;
    if (two) applyHands(); else { player.oneHand(); requestRender(); }
  });
}
$('suggest').addEventListener('click', suggest);
$('listen-right').addEventListener('click', () => listenTo(Number($('right-first').value), Number($('right-last').value)));
$('listen-left').addEventListener('click', () => listenTo(Number($('left-first').value), Number($('left-last').value)));
$('stop-listening').addEventListener('click', stopListening);
$('apply-hands').addEventListener('click', applyHands);
$('split').addEventListener('input', () => { $('split-name').textContent = noteName(Number($('split').value)); });
$('plays').addEventListener('change', () => player.pressPlays(Number($('plays').value), $('left-itself').checked));
$('left-itself').addEventListener('change', () => player.pressPlays(Number($('plays').value), $('left-itself').checked));
// Keys read the view the page last drew: Start and Stop draw at once, so no key meets an old one.
// The core lists devices again only while not playing: a device plugged in meanwhile joins at Start.
// Start waits for the built-in synthesizer's sound: a press before it was ready would use up steps
// in silence. The button says what it waits for.
$('start').addEventListener('click', async () => {
  if (!view || view.hands[0].steps + view.hands[1].steps === 0) {
    // The page's own words where the desktop's ("No notes found ...") speak of its menus.
    say('Nothing to play yet: open a piece ("Open a piece …"), or play the demo from the Piece menu.');
    return;
  }
  synth.resume();
  listDevices();
  if ($('output').value === SYNTH) {
    const waits = !synth.ready();
    if (waits) {
      loadingSound = true;
      $('start').textContent = 'Loading the sound ...';
      render();
    }
    await synth.start();  // also tries again the full sound set where it failed before
    loadingSound = false;
    $('start').textContent = 'Start playing';
    // Never play in silence: without sound, playing does not start, and Start tries again.
    if (!synth.ready()) {
      say(`The built-in synthesizer could not start (${synth.failure}). Press "Start playing" to try again, or choose a MIDI output in Options.`);
      render();
      return;
    }
  }
  const latency = synth.latency();
  $('sound-latency').textContent = latency === null ? ''
    : `The built-in synthesizer sounds about ${Math.round(latency)} ms after a key (the browser's audio output).`;
  player.start();
  startedPlaying();
  render();
});
$('stop').addEventListener('click', () => { player.stop(); render(); });
$('notes-off').addEventListener('click', () => player.allNotesOff());
$('play-repeats').addEventListener('change', () => { player.playRepeats($('play-repeats').checked); render(); });
$('ornaments').addEventListener('change', () => { player.ornaments($('ornaments').value === '1'); render(); });
$('go').addEventListener('click', () => { player.goToWrittenBar(Number($('bar').value)); requestRender(); });
$('bar').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  player.goToWrittenBar(Number($('bar').value));
  // The keys go back to playing, as on the desktop: letters and Space do nothing in a number box.
  $('bar').blur();
  requestRender();
});
$('previous').addEventListener('click', () => { player.previousBar(); requestRender(); });
$('next').addEventListener('click', () => { player.nextBar(); requestRender(); });
$('loop-set').addEventListener('click', () => { player.loop($('loop').value.trim()); requestRender(); });
// The ruler by keyboard: with the strip focused, the arrow keys move a bar back or on.
$('strip').addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
  event.preventDefault();
  if (event.key === 'ArrowLeft') player.previousBar(); else player.nextBar();
  requestRender();
});
$('strip').addEventListener('click', (event) => {
  const area = $('strip').getBoundingClientRect();
  const bar = player.barAtStrip($('strip').clientWidth, $('strip').clientHeight, event.clientX - area.left, event.clientY - area.top);
  if (bar > 0) { player.goToBar(bar); requestRender(); }
});
$('take').addEventListener('click', () => {
  const take = player.take();
  if (!take) return;
  download(take.bytes, take.name, 'audio/midi');
  say(`The take is saved as "${take.name}" in your downloads.`);
});
window.addEventListener('resize', requestRender);

// --- Menus and the look ---------------------------------------------------------------------

setupMenus();
setupLook({
  changed: requestRender,
  barsShown: (bars) => { barsShown = bars; requestRender(); },
});

async function openDemo() {
  const response = await fetch('ode-to-joy.mid');
  await openBytes('ode-to-joy.mid', new Uint8Array(await response.arrayBuffer()), null, true);
}

listDevices();
if (requestMidi && await midiAllowed()) await askForMidi();
$('options-menu').addEventListener('toggle', () => { if ($('options-menu').open) askForMidi(); });
await showRecent();
if (!localStorage.getItem('brenvolada.visited')) {
  localStorage.setItem('brenvolada.visited', '1');
  await openDemo();
} else {
  // A return visit opens nothing by itself: the piece played last and the demo, where the player looks.
  sayLine(offerOfPieces(await recentPieces(), async (name) => {
    const piece = await recalledPiece(name);
    if (piece) await openBytes(piece.name, piece.bytes, piece.map);
  }, openDemo));
}
requestRender();
if ('serviceWorker' in navigator && location.protocol !== 'file:') navigator.serviceWorker.register('sw.js').catch(() => {});
// The synthesizer is made ready while the player looks around (its sound waits for Start to be
// heard, as browsers ask), so Start plays at once: the small piano first, then the full set.
if ($('output').value === SYNTH) setTimeout(() => synth.start(), 0);
// For the tests and the curious; readyAt: milliseconds from the page's start to playable.
window.brenvolada = { player, core, synth, openBytes, movement, readyAt: performance.now() };
document.body.dataset.ready = 'yes';
