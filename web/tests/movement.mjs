// The camera and the microphone as inputs, in headless Chromium with a fake camera and microphone
// fed from files this test makes: a still room where a hand comes into the middle of the picture
// three times, and a quiet room with three claps. Each movement and each clap plays one step;
// nothing plays while the room is still or quiet. Also: the time from a frame's arrival to its
// key reaching the core, as the page measured it.
//   node web/tests/movement.mjs [SCREENSHOT_DIR]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

const shots = process.argv[2] ? path.resolve(process.argv[2]) : null;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brenvolada-movement-'));
const SECONDS = 14, MOVES = [4, 5, 6], CLAPS = [5, 6.5, 8];

// A picture of a room, 160 x 120 at 30 frames a second (4:2:0 grey: no colour), with sensor noise;
// a bright hand in its middle for four frames at each of MOVES.
function writeCamera(file) {
  const w = 160, h = 120, fps = 30;
  const out = fs.openSync(file, 'w');
  fs.writeSync(out, `YUV4MPEG2 W${w} H${h} F${fps}:1 Ip A1:1 C420jpeg\n`);
  let noise = 12345;
  const chroma = Buffer.alloc((w / 2) * (h / 2) * 2, 128);
  for (let f = 0; f < SECONDS * fps; ++f) {
    const hand = MOVES.some((s) => f >= s * fps && f < s * fps + 4);
    const y = Buffer.alloc(w * h);
    for (let r = 0; r < h; ++r) {
      for (let c = 0; c < w; ++c) {
        noise = (noise * 1664525 + 1013904223) >>> 0;
        const inHand = hand && c >= 65 && c < 95 && r >= 45 && r < 75;
        y[r * w + c] = inHand ? 235 : 60 + ((c * 37 + r * 91) % 130) + (noise >>> 29) - 4;
      }
    }
    fs.writeSync(out, 'FRAME\n');
    fs.writeSync(out, y);
    fs.writeSync(out, chroma);
  }
  fs.closeSync(out);
}

// A quiet room (a hum of the mains, about -70 dB) with a clap of 10 ms at each of CLAPS; 16-bit, 48 kHz.
function writeMicrophone(file) {
  const rate = 48000, n = SECONDS * rate;
  const data = Buffer.alloc(n * 2);
  for (let i = 0; i < n; ++i) {
    const t = i / rate;
    let v = 0.0003 * Math.sin(t * 2 * Math.PI * 50);
    if (CLAPS.some((s) => t >= s && t < s + 0.01)) v += 0.5 * Math.sin(t * 2 * Math.PI * 1230);
    data.writeInt16LE(Math.round(v * 32767), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVE', 8);
  header.write('fmt ', 12); header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * 2, 28); header.writeUInt16LE(2, 32); header.writeUInt16LE(16, 34);
  header.write('data', 36); header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
}

const camera = path.join(dir, 'room.y4m'), microphone = path.join(dir, 'room.wav');
writeCamera(camera);
writeMicrophone(microphone);
const server = await serve(0);
const url = `http://127.0.0.1:${server.address().port}/`;
const failures = [];

// Each input in a browser of its own: the fake devices start their files when first opened.
async function playWith(input, shot) {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream',
      '--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${camera}`,
      `--use-file-for-fake-audio-capture=${microphone}`],
  });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
    await page.waitForFunction(() => window.brenvolada.player.view().hands.some((h) => h.steps > 0), { timeout: 30000 });
    const steps = () => page.evaluate(() => window.brenvolada.player.view().hands.reduce((n, h) => n + h.step, 0));
    await page.evaluate(() => document.querySelector('#options-menu summary').click());
    await page.waitForFunction((name) => [...document.querySelectorAll('#input option')].some((o) => o.value === name),
      {}, input);
    await page.select('#input', input);
    await page.evaluate(() => document.querySelector('#options-menu summary').click());
    await page.click('#start');
    await page.waitForFunction(() => window.brenvolada.player.view().playing, { timeout: 30000 });
    assert.equal(await page.$eval('#movement-panel', (p) => p.hidden), false);
    assert.equal(await page.$eval('#tap', (t) => getComputedStyle(t).display), 'none', 'the set-up takes the tap area\'s place');
    // Still (or quiet) until the first movement: nothing plays. The fake device plays its file from
    // when it opened, which Start and the sound's loading may follow by any time: the test goes by
    // the device's own clock (the picture's time, the samples heard), never by the wall clock.
    const first = input.startsWith('Camera') ? MOVES[0] : CLAPS[0];
    const mediaAt = (s) => page.waitForFunction((t) => window.brenvolada.movement.stats().mediaSeconds >= t,
      { timeout: 60000, polling: 50 }, s);
    await mediaAt(first - 1);
    assert.equal(await steps(), 0, 'nothing plays while the room is still or quiet');
    await mediaAt(SECONDS - 1);
    assert.equal(await steps(), 3, 'three movements or claps play three steps');
    const why = await page.$eval('#movement-why', (p) => p.textContent);
    assert.match(why, /nothing it (sees|hears) is kept or sent/);
    if (shot) await page.screenshot({ path: shot });
    // A phone on its side with larger text: the set-up beside the music, and the roll keeps a height
    // to read (under it, the roll was 57 px high).
    await page.setViewport({ width: 844, height: 390 });
    await page.evaluate(() => { if (!document.getElementById('larger').checked) document.getElementById('larger').click(); });
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { roll: box('roll'), panel: box('movement-panel'), width: innerWidth, height: innerHeight };
    });
    assert.ok(layout.roll.height >= 120, `the roll is ${layout.roll.height} px high beside the set-up`);
    assert.ok(layout.panel.left >= layout.roll.right && layout.panel.right <= layout.width &&
      layout.panel.bottom <= layout.height + 1, `the set-up at ${JSON.stringify(layout.panel)}`);
    if (input.startsWith('Camera')) {
      // The zone marked with the keys, for a player who cannot drag: arrows move it, Shift and an
      // arrow make it larger.
      const zone = () => page.evaluate(() => JSON.parse(localStorage.getItem('brenvolada.cameraZone0') ?? 'null'));
      await page.focus('#camera-box');
      await page.keyboard.press('ArrowRight');
      const moved = await zone();
      await page.keyboard.press('ArrowLeft');
      const back = await zone();
      assert.ok(Math.abs(moved.left - back.left - 0.05) < 1e-6 && Math.abs(moved.right - back.right - 0.05) < 1e-6,
        `ArrowLeft moves the zone: ${JSON.stringify([moved, back])}`);
      await page.keyboard.down('Shift');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.up('Shift');
      const taller = await zone();
      assert.ok(taller.top === back.top && taller.bottom > back.bottom, `Shift+ArrowDown makes it taller: ${JSON.stringify([back, taller])}`);
    }
    // The set-up passes axe-core's accessibility rules (WCAG 2 A and AA, and its best practices).
    await page.addScriptTag({ path: path.join(path.dirname(new URL(import.meta.url).pathname), '../node_modules/axe-core/axe.min.js') });
    const faults = await page.evaluate(async () => (await window.axe.run(document, { runOnly: ['wcag2a', 'wcag2aa', 'best-practice'] }))
      .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(faults, []);
    const stats = await page.evaluate(() => window.brenvolada.movement.stats());
    if (input.startsWith('Camera')) {
      assert.ok(stats.frames > 30, `frames seen: ${stats.frames}`);
      const d = stats.delaysMs.map((ms) => ms.toFixed(2)).join(', ');
      console.log(`     a picture's arrival to its note-on handed to the core (reading the picture, the detector, the engine): ${d} ms`);
    }
    // Another input closes the device at once, and the set-up goes.
    await page.evaluate(() => document.querySelector('#stop').click());
    await page.evaluate(() => document.querySelector('#options-menu summary').click());
    await page.select('#input', 'Computer keyboard');
    assert.equal(await page.$eval('#movement-panel', (p) => p.hidden), true);
    assert.notEqual(await page.$eval('#tap', (t) => getComputedStyle(t).display), 'none');
    assert.equal(await page.$eval('#camera', (v) => v.srcObject), null);
    assert.deepEqual(errors, []);
    console.log(`ok   ${input}: three steps for three, none while still`);
  } catch (e) {
    failures.push(input);
    console.log(`FAIL ${input}: ${e.message}`);
  } finally {
    await browser.close();
  }
}

// A camera the browser may not use: the player is told why in words, not the browser's error name.
async function refusedCamera() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-fake-device-for-media-stream'],
  });
  try {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(url, []);  // neither camera nor microphone allowed
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForSelector('body[data-ready=yes]', { timeout: 30000 });
    await page.evaluate(() => document.querySelector('#options-menu summary').click());
    await page.waitForFunction(() => [...document.querySelectorAll('#input option')].some((o) => o.value === 'Camera (movement)'));
    await page.select('#input', 'Camera (movement)');
    await page.evaluate(() => document.querySelector('#options-menu summary').click());
    await page.click('#start');
    // Said in the set-up, beside the picture that does not come.
    await page.waitForFunction(() => document.getElementById('movement-panel').textContent.includes('The camera cannot be used'), { timeout: 20000 });
    const said = await page.$eval('#movement-panel', (m) => m.textContent);
    assert.match(said, /The camera cannot be used: the browser was not allowed to use it\. Allow the camera for this page/);
    assert.doesNotMatch(said, /NotAllowedError/);
    console.log('ok   a camera the browser may not use is explained in words');
  } catch (e) {
    failures.push('refused camera');
    console.log(`FAIL a refused camera: ${e.message}`);
  } finally {
    await browser.close();
  }
}

await refusedCamera();
await playWith('Camera (movement)', shots && path.join(shots, 'camera-page.png'));
await playWith('Microphone (breath or sound)', null);
server.close();
fs.rmSync(dir, { recursive: true, force: true });
if (failures.length) {
  console.log(`${failures.length} failed: ${failures.join(', ')}`);
  process.exit(1);
}
