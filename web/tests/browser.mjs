// The page in a real browser (Debian's headless Chromium, driven by puppeteer-core): the demo on
// first visit played with computer keys and taps, the notes reaching a recording Web MIDI output
// (a double of the MIDI system, given through the page's seam before it loads), the strip and progress,
// navigation and the loop, two-hand mode, a damaged file's message, a MusicXML corpus piece, the
// take downloaded and read back, and the built-in synthesizer sounding. Then the time from a key
// event to the Web MIDI output's send, over 1000 keys, and screenshots at desktop and phone sizes.
//   node web/tests/browser.mjs [SCREENSHOT_DIR]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const shots = process.argv[2] ? path.resolve(process.argv[2]) : null;
const server = await serve(0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const failures = [];
const check = async (what, run) => {
  try { await run(); console.log(`ok   ${what}`); } catch (e) {
    failures.push(what);
    console.log(`FAIL ${what}: ${e.message}`);
    console.log(`     progress: ${await page.$eval('#progress', (p) => p.textContent).catch(() => '?')}; ` +
      `messages: ${await page.$eval('#messages', (m) => m.textContent.slice(0, 300)).catch(() => '?')}; dialogs: ${dialogs.join(' | ')}`);
  }
};

// A Web MIDI system with one keyboard and one recording output, in place before the page's scripts.
function midiDouble() {
  const sent = [];
  const stamped = [];  // [sent at, stamp, ...data] of the messages sent with a time stamp
  const output = {
    name: 'Recording synth', type: 'output', state: 'connected',
    send: (data, at) => { sent.push([performance.now(), ...data]); if (at !== undefined) stamped.push([performance.now(), at, ...data]); },
  };
  const input = { name: 'Test keyboard', type: 'input', state: 'connected', onmidimessage: null };
  window.__midi = { sent, stamped, input };
  const access = { inputs: new Map([['in', input]]), outputs: new Map([['out', output]]), onstatechange: null };
  window.__midi.access = access;
  window.__midi.asked = 0;
  window.brenvoladaMidi = async () => { ++window.__midi.asked; return access; };  // the page's seam
}

const page = await browser.newPage();
const errors = [];
page.on('pageerror', (e) => errors.push(e.message));
const consoleErrors = [];
page.on('console', (m) => { if (m.type() === 'error' || /fluidsynth/.test(m.text())) consoleErrors.push(m.text()); });
const dialogs = [];
page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.accept(); });  // "let the take go?"
await page.evaluateOnNewDocument(midiDouble);
await page.setViewport({ width: 1280, height: 900 });
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'brenvolada-'));
const cdp = await page.createCDPSession();
await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
// The synthesizer's own log comes from the audio thread: the browser's log has it, the console not.
await cdp.send('Log.enable');
cdp.on('Log.entryAdded', ({ entry }) => { if (/fluidsynth/.test(entry.text)) consoleErrors.push(entry.text); });
await page.goto(url, { waitUntil: 'load' });
await page.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
const text = (selector) => page.$eval(selector, (e) => e.textContent);
// A control in one of the toolbar's menus: its menu opened first, as a player would.
const clickIn = async (selector) => {
  await page.evaluate((s) => {
    const menu = document.querySelector(s).closest('details.menu');
    if (menu && !menu.open) menu.querySelector('summary').click();
  }, selector);
  await page.click(selector);
};
// A choice of a list in a menu, once the list has it (the MIDI devices come when Options opens).
const pick = async (id, value) => {
  await page.evaluate((s) => {
    const menu = document.getElementById(s).closest('details.menu');
    if (menu && !menu.open) menu.querySelector('summary').click();
  }, id);
  await page.waitForFunction((s, v) => [...document.getElementById(s).options].some((o) => o.value === v), {}, id, value);
  await page.select(`#${id}`, value);
};
const sent = () => page.evaluate(() => window.__midi.sent.map(([, ...d]) => d));
const noteOns = async () => (await sent()).filter(([s, , v]) => (s & 0xf0) === 0x90 && v > 0);

const loaded = await page.evaluate(() => window.brenvolada.readyAt);
await check('the demo opens on the first visit', async () => {
  assert.equal(await text('#title'), 'Ode to Joy');
  assert.equal(await text('#progress'), 'Bar 1 of 9   Steps: step 0 of 30');
  assert.doesNotMatch(await text('#messages'), /generated the midiXML file/);  // the page writes no file
  // A key before Start plays nothing, and says what to press.
  await page.keyboard.press('KeyJ');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('Press "Start playing" first'));
  assert.equal(await text('#progress'), 'Bar 1 of 9   Steps: step 0 of 30');
  // The heading keeps its name where the brand's text is not shown, and a menu is read by its name.
  const heading = await page.accessibility.snapshot({ root: await page.$('h1') });
  assert.match(heading?.name ?? '', /Brenvolada/);
  const menu = await page.accessibility.snapshot({ root: await page.$('#piece-menu summary') });
  assert.equal(menu?.name, 'Piece');
});

await check('the tap area is named by what it shows; "Open a piece" shows the keyboard focus', async () => {
  const tap = await page.accessibility.snapshot({ root: await page.$('#tap') });
  assert.ok(tap.name.includes(await text('#tap-text')), `the tap area is called "${tap.name}"`);
  await page.focus('#start');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');  // back to the file input
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'file');
  assert.equal(await page.$eval('label[for=file]', (l) => getComputedStyle(l).outlineStyle), 'solid');
  await page.focus('#start');
});

await check('computer keys play the steps on the chosen Web MIDI output, loud to soft by row', async () => {
  // No MIDI devices are asked for until Options opens: a player without them is never asked.
  assert.equal(await page.evaluate(() => window.__midi.asked), 0);
  await pick('output', 'Recording synth');  // not playing yet
  assert.equal(await page.evaluate(() => window.__midi.asked), 1);
  await page.click('#start');
  // What was said before Start goes once playing starts.
  await page.waitForFunction(() => !document.getElementById('messages').textContent.includes('Press "Start playing" first'));
  await page.keyboard.press('Digit1');  // number row: 112
  await page.keyboard.press('KeyZ');    // bottom row: 60
  const ons = await noteOns();
  assert.deepEqual(ons.map(([, n]) => n).slice(0, 4).sort((a, b) => a - b), [48, 52, 55, 64]);
  assert.ok(ons.slice(0, 4).every(([, , v]) => v === 112));
  assert.equal(ons.at(-1)[2], 60);
  await page.waitForFunction(() => document.getElementById('progress').textContent.includes('step 2 of 30'));
  // The strip lights the keys a held key sounds (the right hand's orange), above the ruler.
  const litPixels = () => page.evaluate(() => {
    const canvas = document.getElementById('strip');
    const { width, height } = canvas;
    const keys = canvas.getContext('2d').getImageData(0, 0, width, Math.floor(height * 0.6)).data;
    let lit = 0;
    for (let i = 0; i < keys.length; i += 4) if (keys[i] === 0xf2 && keys[i + 1] === 0x8c && keys[i + 2] === 0x28) ++lit;
    return lit;
  });
  await page.keyboard.down('KeyJ');
  await page.waitForFunction(() => document.getElementById('progress').textContent.includes('step 3 of 30'));
  await new Promise((r) => setTimeout(r, 100));  // the next frame draws it
  const held = await litPixels();
  await page.keyboard.up('KeyJ');
  assert.ok(held > 100, `${held} lit pixels`);
});

const stop = async () => {
  if (await page.$eval('#stop', (e) => !e.disabled)) await page.click('#stop');
  await page.waitForFunction(() => !window.brenvolada.player.view().playing);
};
const choose = async (select, value) => {
  await stop();
  await page.waitForFunction((s) => !document.getElementById(s).disabled, {}, select);
  await pick(select, value);
};

await check('a MIDI keyboard plays through Web MIDI', async () => {
  await choose('input', 'Test keyboard');
  await page.click('#start');
  const before = (await noteOns()).length;
  await page.evaluate(() => window.__midi.input.onmidimessage({ data: new Uint8Array([0x90, 70, 77]) }));
  const ons = await noteOns();
  assert.ok(ons.length > before && ons.at(-1)[2] === 77, JSON.stringify(ons.slice(-3)));
  await choose('input', 'Computer keyboard');
});

await check('a device plugged in later shows up by itself', async () => {
  await page.evaluate(() => {
    const port = { name: 'Later synth', type: 'output', state: 'connected', send: () => {} };
    window.__midi.access.outputs.set('later', port);
    window.__midi.access.onstatechange({ port });
  });
  await page.waitForFunction(() => [...document.getElementById('output').options].some((o) => o.value === 'Later synth'));
});

await check('the tap area plays, louder near its top', async () => {
  await page.click('#start');
  const box = await (await page.$('#tap')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 2);
  await page.mouse.down();
  await page.mouse.up();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height - 2);
  await page.mouse.down();
  await page.mouse.up();
  const ons = await noteOns();
  assert.ok(ons.at(-2)[2] > 110 && ons.at(-1)[2] < 40, JSON.stringify(ons.slice(-2)));
});

await check('a pointer resting on the tap area plays once, holds the step while it rests, lets go when it moves', async () => {
  await pick('rest', '500');
  await page.click('#start');  // playing (a press outside closes the menu)
  const box = await (await page.$('#tap')).boundingBox();
  const before = (await sent()).length;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await new Promise((r) => setTimeout(r, 250));
  assert.equal((await sent()).length, before, 'not before the rest is over');
  assert.equal(await page.$eval('#rest-ring', (e) => e.style.display), 'block', 'the ring fills meanwhile');
  await page.waitForFunction((n) => window.__midi.sent.length > n, { timeout: 2000 }, before);
  await new Promise((r) => setTimeout(r, 100));
  const held = (await sent()).slice(before);  // the step's notes, at once
  await new Promise((r) => setTimeout(r, 700));
  assert.equal((await sent()).length, before + held.length, 'one step a rest, however long it rests');
  assert.ok(held.every(([st, , v]) => (st & 0xf0) === 0x90 && v > 0), `the step is held while the pointer rests: ${JSON.stringify(held)}`);
  await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2);  // moved away: the key comes up
  const after = (await sent()).slice(before + held.length);
  assert.ok(after.some(([st]) => (st & 0xf0) === 0x80 || ((st & 0xf0) === 0x90)), JSON.stringify(after));
  await page.mouse.move(box.x - 40, box.y - 40);  // off the area
  await pick('rest', '0');
  await stop();  // a press outside closes the menu
  await page.click('#start');
});

await check("the input's settings in Options: the latch holds a step after its key, kept for the device", async () => {
  await page.click('#start');
  await clickIn('#latch');
  assert.equal(await text('#input-legend'), 'Input: Computer keyboard');
  await page.click('#start');  // back to playing (a press outside closes the menu)
  const view = () => page.evaluate(() => window.brenvolada.player.view());
  const step = (await view()).hands[0].step;
  await page.keyboard.press('KeyJ');
  assert.equal((await view()).hands[0].step, step + 1);
  assert.ok((await view()).hands[0].sounding.length > 0, 'the step still sounds after its key was let go');
  await page.keyboard.press('KeyK');
  assert.equal((await view()).hands[0].step, step + 2);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('brenvolada.input.Computer keyboard'))).latch, true);
  await clickIn('#latch');  // off again
  await page.keyboard.press('Escape');
  assert.equal((await view()).hands[0].sounding.length, 0);
});

await check('navigation and the loop: Go to bar, the ruler, ">" and "<"; a loop on the strip', async () => {
  const bar = () => page.evaluate(() => window.brenvolada.player.view().bar);
  await page.click('#bar', { clickCount: 3 });
  await page.keyboard.type('5');
  await page.click('#go');
  await page.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Bar 5 of 9'));
  const strip = await (await page.$('#strip')).boundingBox();
  await page.mouse.click(strip.x + strip.width * (2.5 / 9), strip.y + strip.height - 8);  // bar 3 on the ruler
  await page.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Bar 3 of 9'));
  await page.click('#next');
  const after = await bar();
  assert.notEqual(after, 3);
  await page.click('#previous');
  await page.click('#next');
  assert.equal(await bar(), after);  // ">" and "<" count from the bar gone to, as on the desktop
  // The ruler by keyboard: the strip takes the focus, and the arrows are "<" and ">".
  await page.focus('#strip');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowRight');
  assert.equal(await bar(), after);
  await page.keyboard.press('ArrowRight');
  assert.notEqual(await bar(), after);
  await clickIn('#loop');
  await page.keyboard.type('3-4');
  await clickIn('#loop-set');
  assert.deepEqual(await page.evaluate(() => window.brenvolada.player.view().loop), [3, 4]);
});

await check('while playing, the keyboard alone presses a focused button: Tab to ">", Enter; Stop with Space', async () => {
  await page.click('#start');
  await page.waitForFunction(() => window.brenvolada.player.view().playing);
  const before = await page.evaluate(() => window.brenvolada.player.view());
  await page.focus('#previous');
  await page.keyboard.press('Tab');  // on to the bar box, the Go button, then ">"
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'next');
  await page.keyboard.press('Enter');
  const moved = await page.evaluate(() => window.brenvolada.player.view());
  assert.equal(moved.bar, before.bar + 1, 'Enter pressed ">"');
  assert.equal(moved.hands[0].step, await page.evaluate(() => window.brenvolada.player.view().hands[0].step));
  // Enter in the bar box goes there and gives the keys back to playing, as on the desktop.
  await page.click('#bar', { clickCount: 3 });
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.brenvolada.player.view().writtenBar === 2);
  const atBar = await page.evaluate(() => window.brenvolada.player.view().hands[0].step);
  await page.keyboard.press('KeyA');
  await page.waitForFunction((s) => window.brenvolada.player.view().hands[0].step === s + 1, { timeout: 2000 }, atBar);
  await page.focus('#stop');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => !window.brenvolada.player.view().playing);
});

let stampedLateness = null;
await check('a bar a press: the waiting notes go out stamped for their written times; Stop cancels what waits', async () => {
  await stop();
  await pick('plays', '2');  // a bar
  try {
    await page.$eval('#bar', (e) => { e.value = '1'; });
    await page.click('#go');
    await page.click('#start');
    await page.waitForFunction(() => window.brenvolada.player.view().playing);
    // The second press sets the pace (a bar in the time between them); its bar's notes then wait.
    await page.keyboard.press('KeyJ');
    await new Promise((r) => setTimeout(r, 1200));
    await page.evaluate(() => { window.__midi.stamped.length = 0; });
    await page.keyboard.press('KeyK');
    // What of the first bar still waited goes at once; then the second bar's steps, one by one.
    await new Promise((r) => setTimeout(r, 2000));
    const stamped = await page.evaluate(() => window.__midi.stamped.slice());
    const times = [...new Set(stamped.filter(([, , s, , v]) => (s & 0xf0) === 0x90 && v > 0).map(([, at]) => Math.round(at * 10) / 10))];
    // The melody's crotchets: their stamps equally spaced, as written.
    const gaps = times.slice(-3).slice(1).map((at, i) => at - times.slice(-3)[i]);
    assert.ok(times.length >= 3 && gaps[0] > 100 && Math.abs(gaps[1] - gaps[0]) < 0.5, `stamps ${JSON.stringify(times)}`);
    const late = stamped.map(([sentAt, at]) => sentAt - at).sort((a, b) => a - b);
    stampedLateness = { n: late.length, p50: late[Math.floor(late.length / 2)], max: late.at(-1) };
    // Stop while notes wait: none of them comes after it.
    await page.keyboard.press('KeyL');
    await page.click('#stop');
    const stoppedAt = await page.evaluate(() => performance.now());
    await new Promise((r) => setTimeout(r, 1500));
    const after = await page.evaluate((t) => window.__midi.sent.filter(([at, s, , v]) => at > t && (s & 0xf0) === 0x90 && v > 0).length, stoppedAt);
    assert.equal(after, 0, 'a note sounded after Stop');
  } finally {
    await stop();
    await pick('plays', '0');  // a step again, whatever happened, for the checks that follow
    await page.keyboard.press('Escape');
  }
});

await check('two hands from the picker: the suggestion, the split, each hand its progress', async () => {
  await clickIn('input[name=hands][value=two]');
  await page.waitForFunction(() => window.brenvolada.player.view().twoHands);
  // The page draws the change at its next frame: the progress line is read once it has.
  await page.waitForFunction(() => /Right hand/.test(document.querySelector('#progress').textContent)).catch(() => {});
  assert.match(await text('#progress'), /Right hand.*Left hand/);
  assert.notEqual(await page.$eval('#right-first', (e) => e.value), '0');
  // "Listen to the right hand": its voice alone on the chosen output; "Stop listening" ends its notes.
  const before = (await sent()).length;
  await clickIn('#listen-right');
  await page.waitForFunction((n) => window.__midi.sent.slice(n).filter(([, s, , v]) => (s & 0xf0) === 0x90 && v > 0).length >= 3, {}, before);
  await clickIn('#stop-listening');
  const heard = (await sent()).slice(before);
  const on = new Set();
  for (const [s, n, v] of heard) if ((s & 0xf0) === 0x90 && v > 0) on.add(n); else if ((s & 0xf0) === 0x80 || (s & 0xf0) === 0x90) on.delete(n);
  assert.deepEqual([...on], [], `notes left sounding: ${JSON.stringify(heard)}`);
  assert.ok(heard.every(([, n]) => n >= 60), `the right hand's melody only: ${JSON.stringify(heard)}`);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await sent()).length, before + heard.length, 'nothing more after Stop');
  await clickIn('input[name=hands][value=one]');
  await page.waitForFunction(() => !window.brenvolada.player.view().twoHands);
});

await check('the take downloads as a MIDI file', async () => {
  await clickIn('#take');
  let file = '';
  for (let i = 0; i < 50 && !file; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    file = fs.readdirSync(downloads).find((f) => f.endsWith('.mid')) ?? '';
  }
  assert.ok(file, 'no download');
  assert.equal(fs.readFileSync(path.join(downloads, file)).subarray(0, 4).toString('latin1'), 'MThd');
});

await check("a damaged MusicXML file gets the desktop's message with its line; the piece stays", async () => {
  const input = await page.$('#file');
  const broken = path.join(downloads, 'broken.musicxml');
  fs.writeFileSync(broken, '<?xml version="1.0"?>\n<score-partwise>\n<part id="P1">\n</score-partwise>\n');
  await input.uploadFile(broken);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('damaged'));
  assert.match(await text('#messages'), /This MusicXML file is damaged at line 4: [^\n]+\. Nothing was read\./);
  assert.doesNotMatch(await text('#messages'), /Below is a rendering/);
  assert.equal(await text('#title'), 'Ode to Joy');
});

await check('two bad MIDI files get what the desktop gives: no MIDI file its message, one cut short opens', async () => {
  await stop();
  const notMidi = path.join(downloads, 'notes.mid');
  fs.writeFileSync(notMidi, 'these are no notes');
  const title = await text('#title');
  await (await page.$('#file')).uploadFile(notMidi);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('no "MThd" header'));
  assert.match(await text('#messages'), /The MIDI file could not be converted\.\s*notes\.mid: not a Standard MIDI File: no "MThd" header at byte 0/);
  assert.doesNotMatch(await text('#messages'), /\/pieces\//);
  assert.equal(await text('#title'), title, 'the piece that was open stays');
  const ode = fs.readFileSync(path.join(repo, 'examples/ode-to-joy.mid'));
  const cut = path.join(downloads, 'cut.mid');
  fs.writeFileSync(cut, ode.subarray(0, ode.length - 20));
  await (await page.$('#file')).uploadFile(cut);
  await page.waitForFunction(() => /cut/.test(window.brenvolada.player.log()));
  assert.match(await text('#progress'), /^Bar 1 of \d+/);
  // What it holds is there to see, and the player is told it was cut short where they look.
  assert.ok(await page.evaluate(() => window.brenvolada.player.roll(800, 400, 4).notes.length > 0), 'the roll shows its notes');
  assert.match(await text('#messages'), /damaged/);
});

// A Standard MIDI File of one track: `bars` bars of eight quavers at 120 ticks a crotchet.
function midiOfBars(bars) {
  const events = [0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20];
  for (let bar = 0; bar < bars; ++bar) {
    for (let i = 0; i < 8; ++i) events.push(0x00, 0x90, 60 + ((bar + i) % 12), 80, 0x3c, 0x80, 60 + ((bar + i) % 12), 0);
  }
  events.push(0x00, 0xff, 0x2f, 0x00);
  const n = events.length;
  return Buffer.from([...Buffer.from('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 0, 120, ...Buffer.from('MTrk'),
    (n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255, ...events]);
}

await check('a MIDI file too long to play and one of only its header are refused while the open piece plays on', async () => {
  await stop();
  await page.evaluate(() => {
    window.__longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
    }).observe({ type: 'longtask' });
  });
  const title = await text('#title');
  const recentBefore = await page.$$eval('#recent option', (o) => o.map((x) => x.value));
  const huge = path.join(downloads, 'endless.mid');
  fs.writeFileSync(huge, midiOfBars(52000));  // 3 MB: the reading stops at the longest time a piece may last
  await (await page.$('#file')).uploadFile(huge);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('too long'), { timeout: 20000 });
  const longest = await page.evaluate(() => window.__longest);
  console.log(`     the page's longest task while the 3 MB file was read: ${longest.toFixed(0)} ms`);
  // Read in the page itself, the page stood still for 0.1 s to 2.2 s; read by the worker, only the
  // file's handing over is left, and no task is long enough for the browser to count it (50 ms).
  assert.ok(longest < 50, `the page stood still for ${longest} ms`);
  const header = path.join(downloads, 'header.mid');
  fs.writeFileSync(header, midiOfBars(0).subarray(0, 14));
  await (await page.$('#file')).uploadFile(header);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('holds no notes'));
  assert.equal(await text('#title'), title, 'the piece that was open stays');
  assert.deepEqual(await page.$$eval('#recent option', (o) => o.map((x) => x.value)), recentBefore, 'Recent pieces stays clean');
});

await check('a large piece that opens is read by the reading worker: the page takes its reading', async () => {
  await stop();
  await page.evaluate(() => { window.__longest = 0; });
  const long = path.join(downloads, 'long.mid');
  fs.writeFileSync(long, midiOfBars(2000));
  await (await page.$('#file')).uploadFile(long);
  await page.waitForFunction(() => /step 0 of 16000/.test(document.getElementById('progress').textContent), { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.brenvolada.player.readingsTaken()), 1, 'read again on the page');
  const longest = await page.evaluate(() => window.__longest);
  console.log(`     the page's longest task while the 2000-bar file opened: ${longest.toFixed(0)} ms`);
  await page.click('#start');
  const before = (await noteOns()).length;
  await page.keyboard.press('KeyJ');
  await page.waitForFunction(async (n) => window.__midi.sent.filter(([, s, , v]) => (s & 0xf0) === 0x90 && v > 0).length > n,
    {}, before);
});

await check('a MusicXML corpus piece (.mxl) opens and plays', async () => {
  const corpus = path.resolve(repo, '../shared/corpus/mxl');
  const mxl = fs.existsSync(corpus) ? fs.readdirSync(corpus).filter((f) => f.endsWith('.mxl')).sort()[0] : null;
  if (!mxl) { console.log('     (no corpus: skipped)'); return; }
  await (await page.$('#file')).uploadFile(path.join(corpus, mxl));
  await page.waitForFunction(() => /Bar \d+ of \d+/.test(document.getElementById('progress').textContent));
  await page.click('#start');
  const before = (await noteOns()).length;
  await page.keyboard.press('KeyJ');
  assert.ok((await noteOns()).length > before);
});

await check('a score with repeats plays them: the bar box goes to a first pass, the ruler to any pass', async () => {
  const pairs = path.resolve(repo, '../shared/corpus/pairs');
  const score = path.join(pairs, 'beethoven-piano-sonatas-11-3.musicxml');
  if (!fs.existsSync(score)) { console.log('     (no corpus pairs: skipped)'); return; }
  await stop();
  await (await page.$('#file')).uploadFile(score);
  await page.waitForFunction(() => /^Bar \d+ of 50/.test(document.getElementById('progress').textContent));
  assert.equal(await page.$eval('#play-repeats', (e) => e.checked && !e.disabled), true);
  assert.equal(await page.$eval('#title', (e) => e.textContent), 'beethoven-piano-sonatas-11-3.musicxml');
  await page.evaluate(() => window.brenvolada.player.goToBar(12));  // the ruler: played bar 12
  await page.waitForFunction(() => /^Bar 3 of 50 \(second time\)/.test(document.getElementById('progress').textContent));
  if (shots) {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(shots, 'browser-repeats.png') });
  }
  await page.$eval('#bar', (e) => { e.value = '3'; });
  await page.click('#go');
  await page.waitForFunction(() => /^Bar 3 of 50   /.test(document.getElementById('progress').textContent));
  await clickIn('#play-repeats');
  await page.waitForFunction(() => !document.getElementById('play-repeats').checked);
  await stop();
  // Stopped, the choice says nothing of playing stopped and the piece waits at its start, the pickup.
  const stoppedSaid = () => page.$$eval('#messages p', (ps) => ps.filter((p) => p.textContent.startsWith('Playing stopped')).length);
  const said = await stoppedSaid();
  await clickIn('#play-repeats');
  await page.waitForFunction(() => document.getElementById('play-repeats').checked);
  assert.equal(await stoppedSaid(), said, 'nothing was playing');
  assert.match(await text('#progress'), /^Bar 0 of 50 \(pickup\)/);
  // Its ornaments played out, each note a press: the grace notes and trills are steps of their own.
  const plain = Number((await text('#progress')).match(/step \d+ of (\d+)/)[1]);
  await pick('ornaments', '1');
  await page.waitForFunction((n) => {
    const m = document.getElementById('progress').textContent.match(/step \d+ of (\d+)/);
    return m && Number(m[1]) > n;
  }, {}, plain);
  await pick('ornaments', '0');
  await page.waitForFunction((n) => document.getElementById('progress').textContent.includes(`of ${n}`), {}, plain);
});

await check('the MusicXML advice offers "Do not show this again", and then stays away', async () => {
  const advice = () => page.$$eval('#messages p', (ps) => ps.filter((p) => p.textContent.startsWith('If you have a music editor')).length);
  const hide = await page.$$eval('#messages p button', (bs) => bs.filter((b) => b.textContent === 'Do not show this again').length);
  assert.ok(hide > 0, 'the advice has its button');
  await page.$$eval('#messages p button', (bs) => bs.find((b) => b.textContent === 'Do not show this again').click());
  const before = await advice();
  const score = path.join(downloads, 'tune.musicxml');
  fs.writeFileSync(score, '<?xml version="1.0"?>\n<score-partwise>\n<part-list>\n<score-part id="P1">\n<part-name>Piano</part-name>\n' +
    '</score-part>\n</part-list>\n<part id="P1">\n<measure number="1">\n<attributes>\n<divisions>1</divisions>\n</attributes>\n' +
    '<note>\n<pitch>\n<step>C</step>\n<octave>4</octave>\n</pitch>\n<duration>4</duration>\n<voice>1</voice>\n</note>\n</measure>\n</part>\n</score-partwise>\n');
  await stop();
  await (await page.$('#file')).uploadFile(score);
  await page.waitForFunction(() => document.getElementById('title').textContent === 'tune.musicxml');
  assert.equal(await advice(), before);
});

await check("a piece's .map chosen with it softens its voices; recent pieces open again", async () => {
  await stop();
  const map = ['9', '4', ' 64 ', '', ',1-50', ...Array(8).fill(''), ...Array(10).fill(' 0 ')].join('\r\n') + '\r\n';
  fs.writeFileSync(path.join(downloads, 'ode-to-joy.map'), map);
  fs.copyFileSync(path.join(repo, 'examples/ode-to-joy.mid'), path.join(downloads, 'ode-to-joy.mid'));
  await (await page.$('#file')).uploadFile(path.join(downloads, 'ode-to-joy.mid'), path.join(downloads, 'ode-to-joy.map'));
  await page.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  await page.click('#start');
  const before = (await noteOns()).length;
  await page.keyboard.press('Digit1');  // 112: the melody's voice 1 at half
  const velocities = (await noteOns()).slice(before).map(([, , v]) => v).sort((a, b) => a - b);
  assert.deepEqual(velocities, [56, 112, 112, 112]);
  await stop();
  const recent = await page.$$eval('#recent option', (options) => options.map((o) => o.value));
  // Another piece opened before: the corpus's .mxl where the corpus is there, else the damaged
  // score's test piece before it.
  const other = recent.find((r) => r.endsWith('.mxl')) ?? recent.find((r) => r.endsWith('.musicxml'));
  assert.ok(recent.includes('ode-to-joy.mid') && other, recent.join(', '));
  await page.select('#recent', other);
  await page.waitForFunction(() => document.getElementById('title').textContent !== 'Ode to Joy');
});

let soundLatency = null;
await check('the voice balance editor: a bar softened, the map shown, downloaded and kept with the piece', async () => {
  await stop();
  await clickIn('#demo');
  await page.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  await clickIn('#bal-bar');
  for (const [id, value] of [['bal-bar', '2'], ['bal-first', '1'], ['bal-last', '1'], ['bal-percent', '25']]) {
    await page.$eval(`#${id}`, (e, v) => { e.value = v; }, value);
  }
  await clickIn('#bal-set');
  await page.waitForFunction(() => document.getElementById('map-text').textContent.includes('Bar 2: voice 1 softer by 25 %'));
  // A wrong item: the desktop's message, the map as it was.
  await page.$eval('#bal-last', (e) => { e.value = '9'; });
  await clickIn('#bal-set');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('Voice 9 does not exist'));
  assert.doesNotMatch(await text('#map-text'), /voice 9/);
  for (const f of fs.readdirSync(downloads)) if (f.endsWith('.map')) fs.rmSync(path.join(downloads, f));
  await clickIn('#map-download');
  let file = '';
  for (let i = 0; i < 50 && !file; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    file = fs.readdirSync(downloads).find((f) => f === 'ode-to-joy.map') ?? '';
  }
  assert.ok(file, 'no map downloaded');
  assert.equal(fs.readFileSync(path.join(downloads, file), 'latin1').split('\r\n')[3 + 2], ',1-25');
  // Kept with the piece: the demo opened anew has no map; opened from Recent pieces, its map is back.
  await clickIn('#demo');
  await page.waitForFunction(() => !document.getElementById('map-text').textContent.includes('Bar 2:'));
  await page.select('#recent', 'ode-to-joy.mid');
  await page.waitForFunction(() => document.getElementById('map-text').textContent.includes('Bar 2:'));
  assert.match(await text('#map-text'), /Bar 2: voice 1 softer by 25 %/);
});

await check('the built-in synthesizer sounds after a key, and the page says how long after', async () => {
  await choose('output', 'Built-in synthesizer');
  await page.click('#start');
  await page.waitForFunction(() => window.brenvolada.synth.ready(), { timeout: 20000 });
  await page.keyboard.down('KeyK');
  await page.waitForFunction(() => window.brenvolada.synth.level() > 0.001, { timeout: 5000 });
  await page.keyboard.up('KeyK');
  // Key to sound: from the key event until the synthesizer's output reaches the analyser (polled),
  // then the audio system's own latency to the speakers, as the page shows it to the player.
  soundLatency = await page.evaluate(async () => {
    const { synth, player } = window.brenvolada;
    const tick = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = r; c.port2.postMessage(0); });
    const times = [];
    for (let i = 0; i < 15; ++i) {
      player.allNotesOff();
      player.goToBar(1);
      for (let t0 = performance.now(); synth.level() > 1e-4 && performance.now() - t0 < 3000;) await new Promise((r) => setTimeout(r, 20));
      const t0 = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyJ', key: 'j' }));
      while (synth.level() <= 1e-4 && performance.now() - t0 < 1000) await tick();
      times.push(performance.now() - t0);
      document.dispatchEvent(new KeyboardEvent('keyup', { code: 'KeyJ', key: 'j' }));
    }
    times.sort((a, b) => a - b);
    return { n: times.length, rendered: times[Math.floor(times.length / 2)], output: synth.latency(),
      shown: document.getElementById('sound-latency').textContent };
  });
  assert.match(soundLatency.shown, /^The built-in synthesizer sounds about \d+ ms after a key/);
});

// A first visit fetches each file once, the core and the synthesizer compressed: the service
// worker keeps what the page fetched, and Start pressed at once does not fetch the sound again.
let firstVisit = null;
await check('a first visit fetches each file once, compressed where it pays; the sound is kept for offline', async () => {
  const context = await browser.createBrowserContext();
  const fresh = await context.newPage();
  await fresh.evaluateOnNewDocument(() => { navigator.requestMIDIAccess = undefined; });
  const from = server.sent.length;
  const started = Date.now();
  await fresh.goto(url, { waitUntil: 'load' });
  await fresh.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  await fresh.click('#start');  // at once: the sound is fetched now, by the page
  await fresh.waitForFunction(() => window.brenvolada.player.view().playing, { timeout: 30000 });
  const playable = Date.now() - started;
  await fresh.waitForFunction(async () => {
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).match('TimGM6mb.sf2')) !== undefined;
  }, { timeout: 30000, polling: 200 });
  await new Promise((r) => setTimeout(r, 3500));  // time for a second fetch of anything (the service worker keeping the sound) to show
  const answers = server.sent.slice(from);
  const bodies = answers.filter((a) => a.status === 200);
  const counts = {};
  for (const a of bodies) counts[a.path] = (counts[a.path] ?? 0) + 1;
  assert.deepEqual(Object.entries(counts).filter(([, n]) => n > 1), [], JSON.stringify(answers));
  for (const file of ['/brenvolada-core.wasm', '/libfluidsynth-2.4.6.js', '/brenvolada-core.js'])
    assert.equal(bodies.find((a) => a.path === file)?.encoding, 'br', `${file} compressed`);
  assert.ok(counts['/TimGM6mb.sf2'] === 1);
  firstVisit = { bytes: bodies.reduce((sum, a) => sum + a.bytes, 0), files: bodies.length,
    notModified: answers.filter((a) => a.status === 304).length, playable };
  await context.close();
});

// A first visit's page in `context`, without MIDI, the demo open; `heldBack` (a test of a URL) and
// `forMs`: requests answered that much later.
async function firstVisitWithDemo(context, heldBack = null, forMs = 0) {
  const fresh = await context.newPage();
  await fresh.evaluateOnNewDocument(() => { navigator.requestMIDIAccess = undefined; });
  if (heldBack) {
    await fresh.setRequestInterception(true);
    fresh.on('request', (request) => {
      if (heldBack(request.url())) setTimeout(() => request.continue(), forMs); else request.continue();
    });
  }
  await fresh.goto(url, { waitUntil: 'load' });
  await fresh.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  await fresh.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  return fresh;
}

await check('Start waits for the sound: no step is played in silence while the synthesizer loads', async () => {
  const context = await browser.createBrowserContext();  // a first visit: nothing cached
  const fresh = await firstVisitWithDemo(context, (u) => u.endsWith('.sf2'), 1500);
  await fresh.click('#start');
  await fresh.keyboard.press('KeyJ');  // at once, while the sound still loads
  assert.equal(await fresh.$eval('#start', (b) => b.textContent), 'Loading the sound ...');
  assert.match(await fresh.$eval('#progress', (p) => p.textContent), /step 0 of 30/);
  await fresh.waitForFunction(() => window.brenvolada.player.view().playing, { timeout: 20000 });
  assert.ok(await fresh.evaluate(() => window.brenvolada.synth.ready()));
  await fresh.keyboard.press('KeyJ');
  await fresh.waitForFunction(() => /step 1 of 30/.test(document.getElementById('progress').textContent));
  await context.close();
});

// A first visit sounds at once: the small piano comes with the page, the full set later (here held
// back 4 s) and takes over. The time from Start to the first sound is reported.
let firstSound = null;
await check('a first visit sounds within a second of Start with the small piano; the full set takes over', async () => {
  const context = await browser.createBrowserContext();
  const fresh = await firstVisitWithDemo(context, (u) => u.endsWith('TimGM6mb.sf2'), 4000);
  await fresh.evaluate(() => { window.__startedAt = performance.now(); });
  await fresh.click('#start');
  await fresh.waitForFunction(() => window.brenvolada.player.view().playing, { timeout: 20000 });
  await fresh.keyboard.press('KeyJ');
  await fresh.waitForFunction(() => window.brenvolada.synth.level() > 0.001, { timeout: 5000, polling: 'raf' });
  firstSound = await fresh.evaluate(() => performance.now() - window.__startedAt);
  assert.equal(await fresh.evaluate(() => window.brenvolada.synth.complete), false, 'the full set was held back');
  assert.ok(firstSound < 2000, `${firstSound} ms from Start to the first sound`);
  await fresh.waitForFunction(() => window.brenvolada.synth.complete, { timeout: 20000 });
  await fresh.keyboard.press('KeyK');
  await fresh.waitForFunction(() => /step 2 of 30/.test(document.getElementById('progress').textContent));
  await fresh.waitForFunction(() => window.brenvolada.synth.level() > 0.001, { timeout: 5000, polling: 'raf' });
  await context.close();
});

// With the server gone, Start says the sound could not start and does not play; with it back, the
// next Start plays. The full sound is kept for offline even after a visit of a moment.
await check('Start without the sound does not play and tries again; the sound is kept offline after a short visit', async () => {
  const context = await browser.createBrowserContext();
  server.down = (file) => file.endsWith('.sf2');  // the server, since the service worker asks it too
  let fresh;
  try {
    fresh = await firstVisitWithDemo(context);
    await fresh.click('#start');
    await fresh.waitForFunction(() => /could not start .*try again/.test(document.getElementById('messages').textContent), { timeout: 20000 });
    assert.equal(await fresh.evaluate(() => window.brenvolada.player.view().playing), false, 'no playing in silence');
    await fresh.keyboard.press('KeyJ');
    assert.match(await fresh.$eval('#progress', (p) => p.textContent), /step 0 of 30/);
  } finally {
    server.down = null;
  }
  await fresh.click('#start');
  await fresh.waitForFunction(() => window.brenvolada.player.view().playing && window.brenvolada.synth.ready(), { timeout: 20000 });
  await context.close();

  // A visit of a moment, left as soon as the page could play, its own fetch of the sound cut short.
  const later = await browser.createBrowserContext();
  const brief = await later.newPage();
  const began = Date.now();
  await brief.goto(url, { waitUntil: 'load' });
  await brief.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const stayed = Date.now() - began;
  await brief.close();
  const offline = await later.newPage();
  await offline.evaluateOnNewDocument(() => { navigator.requestMIDIAccess = undefined; });
  await offline.setOfflineMode(true);
  await offline.goto(url, { waitUntil: 'load' });
  await offline.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  await offline.waitForFunction(async () => {
    const names = await caches.keys();
    return names.length === 1 && (await (await caches.open(names[0])).match('TimGM6mb.sf2')) !== undefined;
  }, { timeout: 30000, polling: 200 });
  await offline.evaluate(() => document.getElementById('demo').click());  // a return visit opens no piece
  await offline.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  await offline.click('#start');
  await offline.waitForFunction(() => window.brenvolada.synth.complete, { timeout: 20000 });
  console.log(`     a visit of ${stayed} ms kept the sound; offline, it loads from there`);
  await later.close();
});

// The page as an instrument: one screen with the music in the middle, at a laptop's size with two
// hands and on a phone on its side by touch; the rarely used controls in the toolbar's menus.
await check('one screen without scrolling at 1280x800 (two hands), 844x390 (touch) and 412x915 upright with larger text: Start, progress, messages, roll, keys, tap area, menus', async () => {
  const phone = { isMobile: true, hasTouch: true };
  for (const viewport of [{ width: 1280, height: 800 }, { width: 844, height: 390, ...phone }, { width: 412, height: 915, larger: true, ...phone }]) {
    const context = await browser.createBrowserContext();
    const fresh = await context.newPage();
    fresh.on('pageerror', (e) => errors.push(e.message));
    await fresh.evaluateOnNewDocument(midiDouble);
    if (viewport.larger) await fresh.evaluateOnNewDocument(() => { if (location.protocol === 'http:') localStorage.setItem('brenvolada.larger', 'yes'); });
    await fresh.setViewport(viewport);
    await fresh.goto(url, { waitUntil: 'load' });
    await fresh.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
    await fresh.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
    await fresh.evaluate(() => document.querySelector('input[name=hands][value=two]').click());
    await fresh.waitForFunction(() => window.brenvolada.player.view().twoHands);
    await fresh.keyboard.press('KeyJ');  // before Start: a message
    await fresh.waitForFunction(() => document.querySelector('#messages p'));
    await new Promise((r) => setTimeout(r, 100));
    const place = await fresh.evaluate(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
      const ids = ['start', 'stop', 'progress', 'roll', 'strip', 'tap'];
      return {
        boxes: Object.fromEntries([...ids.map((id) => [id, box(document.getElementById(id))]),
          ['message', box(document.querySelector('#messages p'))],
          ...[...document.querySelectorAll('.menu summary')].map((m) => [`menu ${m.textContent}`, box(m)])]),
        width: innerWidth, height: innerHeight,
        scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
      };
    });
    const size = `${viewport.width}x${viewport.height}`;
    assert.ok(!place.scrolls, `${size}: the page scrolls`);
    for (const [id, b] of Object.entries(place.boxes)) {
      assert.ok(b.top >= 0 && b.bottom <= place.height && b.left >= 0 && b.right <= place.width && b.bottom > b.top,
        `${size}: ${id} at ${JSON.stringify(b)}`);
    }
    assert.ok(place.boxes.roll.bottom - place.boxes.roll.top >= 100, `${size}: the roll is ${place.boxes.roll.bottom - place.boxes.roll.top} px high`);
    assert.ok(place.boxes.tap.bottom - place.boxes.tap.top >= 50, `${size}: the tap area is too small for a thumb`);
    // Upright, a thumb's share: the tap area was 60 px under a roll of 620.
    if (viewport.height > viewport.width) assert.ok(place.boxes.tap.bottom - place.boxes.tap.top >= place.height / 5, `${size}: the tap area is ${place.boxes.tap.bottom - place.boxes.tap.top} px high`);
    // The roll shows what comes, each hand in its colour.
    const colours = await fresh.evaluate(() => {
      const canvas = document.getElementById('roll');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let right = 0, left = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] === 0xf2 && data[i + 1] === 0x8c && data[i + 2] === 0x28) ++right;
        if (data[i] === 0x2f && data[i + 1] === 0x78 && data[i + 2] === 0xd0) ++left;
      }
      return { right, left };
    });
    assert.ok(colours.right > 200 && colours.left > 200, `${size}: roll colours ${JSON.stringify(colours)}`);
    if (viewport.width === 1280) {
      // One menu open at a time; Escape closes it and gives the focus back to its name.
      await fresh.click('#hands-menu summary');
      await fresh.click('#options-menu summary');
      assert.deepEqual(await fresh.$$eval('details.menu[open]', (ms) => ms.map((m) => m.id)), ['options-menu']);
      await fresh.keyboard.press('Escape');
      assert.deepEqual(await fresh.$$eval('details.menu[open]', (ms) => ms.length), 0);
      assert.equal(await fresh.evaluate(() => document.activeElement.closest('details')?.id), 'options-menu');
      // High contrast: a black roll; remembered for the next visit.
      await fresh.click('#view-menu summary');
      await fresh.click('#contrast');
      await fresh.reload({ waitUntil: 'load' });
      await fresh.waitForSelector('body[data-ready=yes]');
      await new Promise((r) => setTimeout(r, 100));
      assert.ok(await fresh.evaluate(() => document.documentElement.classList.contains('contrast')));
      assert.deepEqual(await fresh.evaluate(() => [...document.getElementById('roll').getContext('2d').getImageData(4, 4, 1, 1).data]), [0, 0, 0, 255]);
    }
    if (shots) await fresh.screenshot({ path: path.join(shots, `browser-${viewport.width}x${viewport.height}.png`) });
    await context.close();
  }
});

// Key event to the Web MIDI output's send, as the page measures it.
let latency = null;
await check('1000 keys: from the key event to the output', async () => {
  await choose('output', 'Recording synth');
  // The demo opened anew, waited for: Start pressed while it is still being opened would be stopped by it.
  await page.evaluate(async () => {
    const demo = await fetch('ode-to-joy.mid');
    await window.brenvolada.openBytes('ode-to-joy.mid', new Uint8Array(await demo.arrayBuffer()), null, true);
  });
  assert.match(await text('#progress'), /^Bar 1 of 9/);
  await page.click('#start');
  await page.waitForFunction(() => window.brenvolada.player.view().playing);
  latency = await page.evaluate(async () => {
    const times = [];
    for (let i = 0; i < 1000; ++i) {
      if (i % 25 === 0) { window.brenvolada.player.goToBar(1); }
      const before = window.__midi.sent.length;
      const t0 = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyJ', key: 'j' }));
      const out = window.__midi.sent.slice(before).find(([, s]) => (s & 0xf0) === 0x90);
      document.dispatchEvent(new KeyboardEvent('keyup', { code: 'KeyJ', key: 'j' }));
      if (out) times.push(out[0] - t0);
    }
    times.sort((a, b) => a - b);
    return { n: times.length, p50: times[Math.floor(times.length * 0.5)], p99: times[Math.floor(times.length * 0.99)] };
  });
  assert.ok(latency.n >= 990, JSON.stringify(latency));
});

// The accessibility rules axe-core checks (WCAG 2 A and AA, and its best practices), on the page
// and in each menu open, at a laptop's size, on an upright phone and in high contrast.
await check('axe-core finds no accessibility fault: the page and each menu, laptop, phone and high contrast', async () => {
  const axe = path.join(here, '../node_modules/axe-core/axe.min.js');
  const faults = [];
  for (const [viewport, contrast] of [[{ width: 1280, height: 800 }, false], [{ width: 412, height: 915, isMobile: true, hasTouch: true }, false], [{ width: 1280, height: 800 }, true]]) {
    const context = await browser.createBrowserContext();
    const fresh = await context.newPage();
    await fresh.evaluateOnNewDocument(midiDouble);
    if (contrast) await fresh.evaluateOnNewDocument(() => { if (location.protocol === 'http:') localStorage.setItem('brenvolada.contrast', 'yes'); });
    await fresh.setViewport(viewport);
    await fresh.goto(url, { waitUntil: 'load' });
    await fresh.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
    await fresh.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
    await fresh.keyboard.press('KeyJ');  // a message too
    await fresh.addScriptTag({ path: axe });
    for (const menu of [null, 'piece-menu', 'hands-menu', 'options-menu', 'view-menu', 'help-menu']) {
      if (menu) await fresh.$eval(`#${menu} summary`, (s) => s.click());
      const found = await fresh.evaluate(async () => (await window.axe.run(document, { runOnly: ['wcag2a', 'wcag2aa', 'best-practice'] }))
        .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      for (const f of found) faults.push(`${viewport.width}x${viewport.height}${contrast ? ' contrast' : ''} ${menu ?? 'page'}: ${f}`);
    }
    await context.close();
  }
  assert.deepEqual(faults, []);
});

await check('a return visit offers the piece played last and the demo where the player looks', async () => {
  const again = await browser.newPage();  // the same browser as the visits before: not a first visit
  again.on('pageerror', (e) => errors.push(e.message));
  await again.evaluateOnNewDocument(midiDouble);
  await again.goto(url, { waitUntil: 'load' });
  await again.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
  const last = (await page.$$eval('#recent option', (o) => o.map((x) => x.value)))[1];
  const offered = await again.$$eval('#messages .offer button', (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(offered, [`Open "${last}" again`, 'Play the demo']);
  assert.equal(await again.$eval('#title', (t) => t.textContent), 'No piece open');
  await again.click('#messages .offer button');
  await again.waitForFunction(() => document.getElementById('title').textContent !== 'No piece open');
  assert.equal(await again.$('#messages .offer'), null, 'the offer goes once a piece is open');
  await again.close();
});

await check('it can be installed as an app and works offline once loaded', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  await page.reload({ waitUntil: 'load' });  // the service worker now answers the page's requests
  await page.waitForSelector('body[data-ready=yes]');
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('body[data-ready=yes]', { timeout: 15000 });
  await clickIn('#demo');
  await page.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  await page.setOfflineMode(false);
});

// Pictures of the page mid-piece, at a desktop's size and a phone's on its side.
async function picture(file, viewport) {
  await page.setViewport(viewport);  // a phone's viewport loads the page anew
  await page.waitForSelector('body[data-ready=yes]');
  await clickIn('#demo');
  await page.waitForFunction(() => document.getElementById('title').textContent === 'Ode to Joy');
  if (await page.$eval('#output', (e) => !e.disabled)) await pick('output', 'Recording synth');
  await page.click('#start');
  for (const key of ['KeyJ', 'KeyK', 'KeyL', 'KeyJ', 'KeyK', 'KeyL', 'KeyJ']) await page.keyboard.press(key);
  await page.keyboard.down('KeyH');
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: file });
  await page.keyboard.up('KeyH');
}
if (shots) {
  await picture(path.join(shots, 'browser-desktop.png'), { width: 1280, height: 800 });
  await picture(path.join(shots, 'browser-phone.png'), { width: 844, height: 390, isMobile: true, hasTouch: true });
}
assert.deepEqual(errors, [], 'the page threw');
assert.ok(dialogs.length > 0 && dialogs.every((d) => !/Discard|Save keeps|File >/.test(d)), `the page's own words: ${dialogs.join(' | ')}`);
assert.deepEqual(consoleErrors.filter((t) => /fluid_file_test|fluid_stat/.test(t)), [], 'the synthesizer starts quietly');
await browser.close();
server.close();
console.log(`page load to playable (cold, fresh profile, localhost): ${loaded.toFixed(0)} ms`);
if (firstVisit) console.log(`first visit: ${firstVisit.files} files, ${(firstVisit.bytes / 1048576).toFixed(2)} MB sent, ${firstVisit.notModified} "not modified"; Start pressed at once plays after ${firstVisit.playable} ms (localhost)`);
if (stampedLateness) console.log(`waiting notes (a bar a press): n=${stampedLateness.n} sent p50 ${stampedLateness.p50.toFixed(2)} ms, max ${stampedLateness.max.toFixed(2)} ms after their stamps (below 0: sent ahead, so played at the stamp)`);
if (firstSound !== null) console.log(`first visit, Start to the first sound: ${firstSound.toFixed(0)} ms`);
if (soundLatency) console.log(`key to sound (built-in synthesizer): n=${soundLatency.n} p50 ${soundLatency.rendered.toFixed(1)} ms to the analyser + ${soundLatency.output.toFixed(1)} ms audio output latency`);
if (latency) console.log(`key to Web MIDI send: n=${latency.n} p50 ${latency.p50.toFixed(3)} ms p99 ${latency.p99.toFixed(3)} ms`);
if (failures.length) { console.error(`${failures.length} browser checks failed`); process.exit(1); }
console.log('The page works in Chromium.');
