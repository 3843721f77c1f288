// The program behind the page, in WebAssembly under Node: a piece opened from its bytes plays from
// the page's keys on the page's output, one step a key; two hands, navigation, the loop, a beat a
// press (the page driving the time), and the take as a MIDI file.
//   node web/tests/core-player.mjs BUILD_WASM_DIR
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { checkXml } from './node-xml.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const wasmDir = path.resolve(process.argv[2] ?? path.join(repo, 'build-wasm/bin'));
const require = createRequire(import.meta.url);
const core = await require(path.join(wasmDir, 'brenvolada-core.js'))({
  wasmBinary: fs.readFileSync(path.join(wasmDir, 'brenvolada-core.wasm')),
  brvCheckXml: checkXml,
});

const sent = [];
const messages = [];
const player = new core.Player({
  send: (output, status, d1, d2) => sent.push([output, status, d1, d2]),
  message: (text) => messages.push(text),
});
// The tap area and the note names as the desktop has them: the top loud, the bottom soft; each
// pointer a key of its own on its hand's side of the split; flats where the desktop writes them.
assert.deepEqual([core.tapVelocity(0, 100), core.tapVelocity(99, 100), core.tapVelocity(-5, 100)], [120, 24, 120]);
assert.deepEqual([core.tapKey(false, 60, []), core.tapKey(false, 60, [61, 62]), core.tapKey(true, 60, [60])], [61, 63, 59]);
assert.equal(core.tapKey(false, 127, []), 127);
assert.deepEqual([60, 70, 66, 21].map((n) => core.noteName(n)), ['C4', 'Bb4', 'F#4', 'A0']);
player.setDevices(['Computer keyboard'], ['Built-in synthesizer']);
player.choose(0, 0);
assert.match(player.roll(800, 300, 4).hint, /^Open a piece \("Open a piece \.\.\."\) or play the demo/);
assert.equal(player.view().progress, 'Nothing to play yet: open a piece ("Open a piece ...") or play the demo');
const ode = new Uint8Array(fs.readFileSync(path.join(repo, 'examples/ode-to-joy.mid')));
assert.equal(player.open('ode-to-joy.mid', ode, null, false), true, messages.join('\n'));
let view = player.view();
assert.equal(view.lastBar, 9);
assert.equal(view.progress, 'Bar 1 of 9   Steps: step 0 of 30');

// One key, one step: the first chord at the key's loudness, let go with the key.
assert.ok(player.start());
const ons = () => sent.filter(([, s, , v]) => (s & 0xf0) === 0x90 && v > 0);
const first = view.hands[0].next;
assert.deepEqual(first, [48, 52, 55, 64]);
player.key('Computer keyboard', 0x90, 70, 100);
assert.deepEqual(ons().map(([o, , n, v]) => [o, n, v]).sort((a, b) => a[1] - b[1]),
  first.map((n) => ['Built-in synthesizer', n, 100]));
view = player.view();
assert.deepEqual(view.hands[0].sounding, first);
player.key('Computer keyboard', 0x80, 70, 0);
view = player.view();
assert.equal(view.hands[0].step, 1);
assert.ok(!view.hands[0].sounding.includes(64), 'the melody note ends with the key; the chord holds');
assert.equal(view.bar, 1);

// A bar on: the next key plays bar 3's first step.
player.goToBar(3);
view = player.view();
assert.equal(view.bar, 3);
assert.ok(view.playing);
const before = ons().length;
player.key('Computer keyboard', 0x90, 70, 90);
player.key('Computer keyboard', 0x80, 70, 0);
assert.equal(ons().length > before, true);

// The roll the desktop draws, as the page gets it: the next step's notes sit on the "now" line,
// marked as next; later bars rise above it; the keys span what the piece needs.
const roll = player.roll(800, 300, 4);
view = player.view();
// Flat rows of numbers, as the page's roll reads them: 9 for a note, 4 for a bar line.
const rows = (numbers, size) => Array.from({ length: numbers.length / size }, (_, i) => [...numbers.subarray(i * size, (i + 1) * size)]);
const nextNotes = rows(roll.notes, 9).filter((n) => n[7] === 1);
assert.deepEqual([...new Set(nextNotes.map((n) => n[5]))].sort((a, b) => a - b), view.hands[0].next);
assert.ok(nextNotes.every(([, y, , h]) => Math.abs(y + h - roll.nowY) < 1), JSON.stringify(nextNotes));
assert.ok(rows(roll.bars, 4).some(([y, bar]) => bar === view.bar + 1 && y < roll.nowY), String(roll.bars));
assert.ok(roll.lowest <= 48 && roll.highest >= 67 && roll.highest - roll.lowest < 87, `${roll.lowest}-${roll.highest}`);
assert.equal(roll.hint, '');

// The input's settings, as the desktop's "Input ...": with the latch a press lets go of the step
// before it and a release does nothing; a bounce within the guard is no press; loudness fixed.
player.inputSettings(150, false, true, 3, 90, 1);
const stepNow = () => player.view().hands[0].step;
const startStep = stepNow();
sent.length = 0;
player.key('Computer keyboard', 0x90, 70, 30);
player.key('Computer keyboard', 0x80, 70, 0);
assert.ok(player.view().hands[0].sounding.length > 0, 'the latch holds the step after the key is let go');
player.key('Computer keyboard', 0x90, 70, 30);  // a bounce, within 150 ms
assert.equal(stepNow(), startStep + 1);
assert.ok(ons().every(([, , , v]) => v === 90), JSON.stringify(ons()));
player.key('Computer keyboard', 0x90, 72, 30);  // another key: the held step ends, the next sounds
assert.equal(stepNow(), startStep + 2);
assert.ok(sent.some(([, st]) => (st & 0xf0) === 0x80), 'the latched step was let go');
player.inputSettings(0, false, false, 0, 80, 1);
player.key('Computer keyboard', 0x80, 72, 0);

// The voice balance editor: bar 4, voice 1 half as loud; the map shown in words and written as the desktop's;
// a wrong item gets the desktop's message and changes nothing.
player.balance('4,1,50');
assert.equal(player.mapText(), 'Bar 4: voice 1 softer by 50 %\r\n');
const map = player.mapFile();
assert.equal(map.name, 'ode-to-joy.map');
const mapLines = new TextDecoder().decode(map.bytes).split('\r\n');
assert.equal(mapLines[3 + 4], ',1-50');
messages.length = 0;
player.balance('4,9,20');
assert.deepEqual(messages, ['Voice 9 does not exist']);
assert.doesNotMatch(player.mapText(), /voice 9/);
player.goToBar(4);
sent.length = 0;
player.key('Computer keyboard', 0x90, 70, 100);
player.key('Computer keyboard', 0x80, 70, 0);
assert.ok(ons().some(([, , , v]) => v === 50), `voice 1 at half: ${JSON.stringify(ons())}`);
player.balance('4,0');
assert.doesNotMatch(player.mapText(), /Bar 4:/);

// Looping bar 3: after its last step the next press is bar 3's first again.
player.loop('3');
assert.deepEqual(player.view().loop, [3, 3]);
player.loop('');
assert.deepEqual(player.view().loop, [-1, -1]);

// Two hands from the chooser's facts: the suggestion names both voices.
const facts = player.voices();
assert.equal(facts.voices.length, 2);
const s = facts.suggestion;
player.twoHands(s.rightFirst, s.rightLast, s.leftFirst, s.leftLast, s.split);
// "Listen": the right hand's voice alone, timed from its first note, every note begun ended.
const preview = player.listen(s.rightFirst, s.rightLast);
assert.ok(preview.length > 10 && preview[0][0] === 0, JSON.stringify(preview.slice(0, 3)));
const begun = preview.filter(([, st, , v]) => (st & 0xf0) === 0x90 && v > 0).map(([, , n]) => n);
const ended = preview.filter(([, st, , v]) => (st & 0xf0) === 0x80 || ((st & 0xf0) === 0x90 && v === 0)).map(([, , n]) => n);
assert.deepEqual(ended.sort(), begun.sort());
assert.ok(preview.every(([ms], i) => i === 0 || ms >= preview[i - 1][0]));
messages.length = 0;
assert.deepEqual(player.listen(7, 7), []);
assert.deepEqual(messages, ['Voice 7 has no notes to listen to.']);
view = player.view();
assert.ok(view.twoHands);
assert.equal(view.split, s.split);

// A beat a press: the rest of the beat sounds as the page lets time pass.
player.oneHand();
player.pressPlays(1, false);
assert.ok(player.start());
sent.length = 0;
player.key('Computer keyboard', 0x90, 70, 80);
let due = player.soundDue(0);
const started = Date.now();
while (due >= 0 && Date.now() - started < 3000) {
  await new Promise((r) => setTimeout(r, Math.max(1, due)));
  due = player.soundDue(0);
}
assert.ok(sent.some(([, st]) => (st & 0xf0) === 0x80 || ((st & 0xf0) === 0x90)), 'the beat sounded');
// Looking ahead: what falls due within the look-ahead goes at once, each note stamped for its own
// written time, later notes later; nothing is left waiting inside it.
const stampedSent = [];
const aheadPlayer = new core.Player({ send: (output, status, d1, d2, at) => stampedSent.push([status, d1, at]) });
aheadPlayer.setDevices(['Computer keyboard'], ['Built-in synthesizer']);
aheadPlayer.choose(0, 0);
assert.equal(aheadPlayer.open('ode-to-joy.mid', ode, null, false), true);
aheadPlayer.pressPlays(2, false);  // a bar a press: three of its crotchets wait after the first
assert.ok(aheadPlayer.start());
aheadPlayer.key('Computer keyboard', 0x90, 70, 80);
aheadPlayer.key('Computer keyboard', 0x80, 70, 0);
await new Promise((r) => setTimeout(r, 400));
stampedSent.length = 0;
aheadPlayer.key('Computer keyboard', 0x90, 70, 80);  // sets the pace: a bar in 400 ms
const askedAt = core.clockNow();
assert.equal(aheadPlayer.soundDue(1000), -1, 'nothing waits within a look-ahead longer than the bar');
const ahead = stampedSent.filter(([st, , at]) => (st & 0xf0) === 0x90 && at !== undefined).map(([, , at]) => at);
assert.ok(ahead.length >= 2 && ahead.at(-1) > askedAt + 100, `stamps ${ahead.map((at) => at - askedAt)}`);
assert.deepEqual(ahead, [...ahead].sort((a, b) => a - b));
aheadPlayer.stop();
player.stop();

// The take: a MIDI file of what was played since Start.
const take = player.take();
assert.ok(take && take.name.endsWith('.mid'));
assert.equal(Buffer.from(take.bytes.slice(0, 4)).toString('latin1'), 'MThd');

// A damaged file: a message, and the piece that was open stays.
messages.length = 0;
assert.equal(player.open('broken.musicxml', new TextEncoder().encode('<?xml version="1.0"?>\n<score-partwise>\n<part'), null, false), false);
assert.equal(messages.length, 1);
assert.match(messages[0], /^This MusicXML file is damaged at line 3: .*Nothing was read\.$/);
assert.equal(player.view().lastBar, 9);
// Two bad MIDI files get the desktop's answers: one that is no MIDI file its message (naming the
// file as the player knows it), one cut short opens with what it holds.
messages.length = 0;
assert.equal(player.open('notes.mid', new TextEncoder().encode('these are no notes'), null, false), false);
assert.deepEqual(messages, ['The MIDI file could not be converted.\r\nnotes.mid: not a Standard MIDI File: no "MThd" header at byte 0']);
assert.equal(player.view().lastBar, 9, 'the piece that was open stays');
assert.equal(player.open('cut.mid', ode.slice(0, ode.length - 20), null, false), true);
assert.match(player.log(), /cut/);
// What the page's reading worker asks first, with no player: the same refusals in the same words,
// nothing for a file that opens; a file so found opens once asked as checked.
const headerOnly = ode.slice(0, 14);
assert.equal(core.refusalOfPiece('header.mid', headerOnly), 'This file holds no notes to play. The piece that was open stays.');
assert.equal(core.refusalOfPiece('notes.mid', new TextEncoder().encode('these are no notes')),
  'The MIDI file could not be converted.\r\nnotes.mid: not a Standard MIDI File: no "MThd" header at byte 0');
assert.equal(core.refusalOfPiece('ode-to-joy.mid', ode), '');
assert.equal(player.open('ode-to-joy.mid', ode, null, true), true);
assert.equal(player.view().lastBar, 9);

// A score with a repeat plays it, spoken of by its written bars; "Play repeats" off reads it as written.
const repeat = '<barline location="right">\n<repeat direction="backward"/>\n</barline>\n';
const whole = (step) => `<note>\n<pitch>\n<step>${step}</step>\n<octave>5</octave>\n</pitch>\n<duration>4</duration>\n<voice>1</voice>\n</note>\n`;
const air = '<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">\n<part-list>\n<score-part id="P1">\n' +
  '<part-name>Piano</part-name>\n</score-part>\n</part-list>\n<part id="P1">\n<measure number="1">\n<attributes>\n' +
  '<divisions>1</divisions>\n<time>\n<beats>4</beats>\n<beat-type>4</beat-type>\n</time>\n</attributes>\n' + whole('C') +
  '</measure>\n<measure number="2">\n' + whole('D') + repeat + '</measure>\n<measure number="3">\n' + whole('E') +
  '</measure>\n</part>\n</score-partwise>\n';
assert.equal(player.open('air.musicxml', new TextEncoder().encode(air), null, false), true, messages.join('\n'));
view = player.view();
assert.ok(view.score && view.playRepeats);
assert.deepEqual(view.written, [0, 1, 2, 1, 2, 3]);
assert.equal(view.hands[0].steps, 5);
player.goToBar(3);  // the ruler: the third played bar, bar 1's second pass
assert.match(player.view().progress, /^Bar 1 of 3 \(second time\)/);
player.goToWrittenBar(2);  // the bar box: written bar 2, its first pass
view = player.view();
assert.equal(view.bar, 2);
assert.equal(view.writtenBar, 2);
player.playRepeats(false);
view = player.view();
assert.ok(!view.playRepeats);
assert.equal(view.written, null);
assert.equal(view.hands[0].steps, 3);
console.log('WebAssembly player: keys, navigation, loop, two hands, a beat a press, the take and repeats work.');
