// The camera and the microphone as inputs, for players who cannot press a key: the core's own
// detectors (the desktop's) fed with the camera's picture, scaled to 160 x 120 grey, and the
// microphone's blocks. Each is open only while its input is chosen; nothing seen or heard is kept
// beyond the last picture, or sent anywhere.

const W = 160, H = 120;

export function movementInputs(core) {
  return navigator.mediaDevices?.getUserMedia ? [core.cameraInputName, core.microphoneInputName] : [];
}

// `play(input, [status, key, velocity])` hands a key to the player; `hands()` gives [twoHands, split].
export function setupMovement({ core, $, play, hands, seconds }) {
  const camera = new core.CameraKeys();
  let sound = null;
  let chosen = '';
  let stream = null;
  let audio = null;
  let frames = 0;  // the camera's frames seen, and its presses' delays from a frame's arrival to the key
  const delaysMs = [];
  // How far into its picture or sound the open device is, by its own clock (the video's time, the
  // samples heard): what a test of a fake device waits on, as the device plays from when it opens.
  let mediaSeconds = 0, heardSamples = 0;
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const grey = new Uint8Array(W * H);

  const remembered = (key, standard) => {
    const n = Number(localStorage.getItem(key));
    return localStorage.getItem(key) !== null && Number.isFinite(n) ? n : standard;
  };
  for (let slot = 0; slot < 3; ++slot) {
    try {
      const z = JSON.parse(localStorage.getItem(`brenvolada.cameraZone${slot}`) ?? 'null');
      if (!z) continue;
      camera.setHands(slot > 0, 59);
      camera.setZone(slot === 2 ? 1 : 0, z.left, z.top, z.right, z.bottom);
    } catch { /* a zone spoilt elsewhere: the usual one stays */ }
  }
  camera.setHands(false, 59);

  const say = (text) => { $('movement-status').textContent = text; };
  const isCamera = () => chosen === core.cameraInputName;
  const sensitivityKey = () => (isCamera() ? 'brenvolada.cameraSensitivity' : 'brenvolada.soundSensitivity');
  function applySensitivity() {
    const s = Number($('sensitivity').value) / 10;
    camera.setSensitivity(s);
    sound?.setSensitivity(s);
  }
  function send(input, messages) { for (const m of messages) play(input, m); }

  function showZones() {
    const two = camera.twoHands();
    for (const hand of [0, 1]) {
      const box = $(`zone${hand}`);
      box.hidden = !isCamera() || (hand === 1 && !two);
      const z = camera.zone(hand);
      Object.assign(box.style, { left: `${z.left * 100}%`, top: `${z.top * 100}%`,
        width: `${(z.right - z.left) * 100}%`, height: `${(z.bottom - z.top) * 100}%` });
      box.textContent = two ? (hand === 0 ? 'Left hand' : 'Right hand') : '';
    }
  }
  // The meter and the zones are drawn at the screen's pace, never in the way of a press.
  let metering = false;  // one loop draws the meter while an input is chosen, however often it changes
  function drawMeter() {
    if (!chosen) { metering = false; return; }
    const levels = isCamera() ? [camera.level(0), ...(camera.twoHands() ? [camera.level(1)] : [])]
      : [sound ? sound.level() : 0];
    for (const hand of [0, 1]) {
      const bar = $(`meter${hand}`);
      bar.hidden = hand >= levels.length;
      if (bar.hidden) continue;
      bar.style.width = `${Math.min(1, levels[hand] / 2) * 100}%`;
      bar.classList.toggle('over', levels[hand] >= 1);
      $(`zone${hand}`).classList.toggle('over', isCamera() && levels[hand] >= 1);
    }
    const calibrating = isCamera() ? camera.calibrating() : sound?.calibrating();
    if ($('movement-panel').dataset.calibrating === 'yes' && !calibrating) say(isCamera() ? camera.calibratedMessage() : sound.calibratedMessage());
    $('movement-panel').dataset.calibrating = calibrating ? 'yes' : 'no';
    showZones();
    requestAnimationFrame(drawMeter);
  }

  function frame() {
    if (!stream || !isCamera()) return;
    const arrived = seconds();
    const video = $('camera');
    if (video.readyState >= 2) {
      context.drawImage(video, 0, 0, W, H);
      const rgba = context.getImageData(0, 0, W, H).data;
      for (let i = 0, p = 0; i < grey.length; ++i, p += 4) grey[i] = (rgba[p] * 77 + rgba[p + 1] * 150 + rgba[p + 2] * 29) >> 8;
      const [two, split] = hands();
      send(core.cameraInputName, camera.setHands(two, split));
      const messages = camera.frame(grey, W, H, arrived);
      send(core.cameraInputName, messages);
      if (messages.some((m) => (m[0] & 0xf0) === 0x90 && m[2] > 0)) delaysMs.push((seconds() - arrived) * 1000);
      ++frames;
      mediaSeconds = video.currentTime;
    }
    if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(frame);
    else setTimeout(frame, 33);
  }

  // What a refused camera or microphone means to a player, in place of the browser's error name.
  function whyRefused(error, device) {
    switch (error?.name) {
      case 'NotAllowedError': case 'SecurityError':
        return `the browser was not allowed to use it. Allow the ${device} for this page (the icon beside the address), or choose another input.`;
      case 'NotFoundError': case 'OverconstrainedError':
        return `no ${device} was found. Connect one, or choose another input.`;
      case 'NotReadableError': case 'AbortError':
        return `another program is using it. Close that program, or choose another input.`;
      default:
        return `${error?.message || 'the browser gave no reason'}. Choose another input.`;
    }
  }

  async function openCamera() {
    say('Asking for the camera ...');
    try {
      stream = await navigator.mediaDevices.getUserMedia({ video: { width: 320, height: 240, frameRate: 30 }, audio: false });
    } catch (error) {
      say(`The camera cannot be used: ${whyRefused(error, 'camera')}`);
      return;
    }
    if (!isCamera()) { close(); return; }  // another input was chosen meanwhile
    mediaSeconds = 0;
    $('camera').srcObject = stream;
    await $('camera').play().catch(() => {});
    say('');
    frame();
  }

  async function openMicrophone() {
    say('Asking for the microphone ...');
    try {
      // The sound as it is: the browser's own gain and noise control would move the floor under the detector.
      stream = await navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: false, noiseSuppression: false,
        autoGainControl: false, channelCount: 1 }, video: false });
    } catch (error) {
      say(`The microphone cannot be used: ${whyRefused(error, 'microphone')}`);
      return;
    }
    if (chosen !== core.microphoneInputName) { close(); return; }
    mediaSeconds = heardSamples = 0;
    audio = new AudioContext({ latencyHint: 'interactive' });
    await audio.audioWorklet.addModule('listen-worklet.js');
    const node = new AudioWorkletNode(audio, 'brenvolada-listen');
    sound = new core.SoundKeys(audio.sampleRate);
    applySensitivity();
    node.port.onmessage = (event) => {
      if (!sound) return;
      const block = event.data;
      heardSamples += block.length;
      mediaSeconds = heardSamples / audio.sampleRate;
      const [two, split] = hands();
      sound.setHands(two, split);
      send(core.microphoneInputName, sound.samples(block, seconds() - block.length / audio.sampleRate));
    };
    audio.createMediaStreamSource(stream).connect(node);
    node.connect(audio.destination);  // silent: it is pulled only while it leads somewhere
    calibrate();  // the room's own noise first: the player has not begun yet
  }

  function calibrate() {
    if (!stream) return;  // nothing seen or heard would end it
    if (isCamera()) { camera.calibrate(); say('Keep still for three seconds ...'); }
    else if (sound) { sound.calibrate(); say('Keep quiet for three seconds ...'); }
    $('movement-panel').dataset.calibrating = 'yes';
  }

  function close() {
    send(core.cameraInputName, camera.releaseAll());
    if (sound) send(core.microphoneInputName, sound.releaseAll());
    stream?.getTracks().forEach((track) => track.stop());
    stream = null;
    $('camera').srcObject = null;
    audio?.close();
    audio = null;
    sound?.delete();
    sound = null;
  }

  function choose(input) {
    const movement = input === core.cameraInputName || input === core.microphoneInputName;
    if (input === chosen || (!movement && !chosen)) return;
    close();
    chosen = movement ? input : '';
    $('movement-panel').hidden = !movement;
    $('tap').hidden = movement;  // its place goes to the set-up: it plays only for the computer keyboard
    if (!movement) return;
    $('camera-box').hidden = !isCamera();
    $('movement-caption').textContent = isCamera()
      ? 'Camera: a movement inside the zone plays the next step. Drag on the picture to mark the zone.'
      : 'Microphone: a puff, a tap on the table, a hum or a click of the tongue plays the next step.';
    $('movement-why').textContent = isCamera()
      ? 'The browser asks to use the camera so that a movement can play; nothing it sees is kept or sent, and it is closed when you choose another input.'
      : 'The browser asks to use the microphone so that a sound can play; nothing it hears is kept or sent, and it is closed when you choose another input.';
    $('sensitivity').value = String(Math.min(10, Math.max(0, remembered(sensitivityKey(), 5))));
    applySensitivity();
    showZones();
    if (!metering) { metering = true; requestAnimationFrame(drawMeter); }
    if (isCamera()) openCamera(); else openMicrophone();
  }

  // A drag on the picture marks a zone, in the picture as the player sees it (mirrored).
  let from = null;
  const place = (event) => {
    const r = $('camera-box').getBoundingClientRect();
    return [Math.min(1, Math.max(0, (event.clientX - r.left) / r.width)), Math.min(1, Math.max(0, (event.clientY - r.top) / r.height))];
  };
  $('camera-box').addEventListener('pointerdown', (event) => {
    from = place(event);
    $('camera-box').setPointerCapture(event.pointerId);
  });
  $('camera-box').addEventListener('pointermove', (event) => {
    if (!from) return;
    const [x, y] = place(event);
    Object.assign($('zone-drag').style, { left: `${Math.min(x, from[0]) * 100}%`, top: `${Math.min(y, from[1]) * 100}%`,
      width: `${Math.abs(x - from[0]) * 100}%`, height: `${Math.abs(y - from[1]) * 100}%` });
    $('zone-drag').hidden = false;
  });
  $('camera-box').addEventListener('pointerup', (event) => {
    if (!from) return;
    const [x, y] = place(event);
    $('zone-drag').hidden = true;
    const [x0, y0] = from;
    from = null;
    if (Math.abs(x - x0) < 0.04 || Math.abs(y - y0) < 0.04) return;
    const two = camera.twoHands();
    const hand = two && (x + x0) / 2 >= 0.5 ? 1 : 0;
    camera.setZone(hand, Math.min(x, x0), Math.min(y, y0), Math.max(x, x0), Math.max(y, y0));
    localStorage.setItem(`brenvolada.cameraZone${two ? 1 + hand : 0}`, JSON.stringify(camera.zone(hand)));
    showZones();
  });
  // The keyboard marks a zone too, for a player who cannot drag: the arrow keys move it, with Shift
  // they make it wider or taller; in two-hand mode the 1 and 2 keys choose the left or right zone.
  let keyHand = 0;
  $('camera-box').addEventListener('keydown', (event) => {
    const two = camera.twoHands();
    if (two && (event.key === '1' || event.key === '2')) { keyHand = event.key === '1' ? 0 : 1; event.preventDefault(); return; }
    const step = 0.05;
    const move = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key];
    if (!move) return;
    event.preventDefault();
    const hand = two ? keyHand : 0;
    const z = camera.zone(hand);
    let { left, top, right, bottom } = z;
    if (event.shiftKey) {
      right = Math.min(1, Math.max(left + 0.1, right + move[0]));
      bottom = Math.min(1, Math.max(top + 0.1, bottom + move[1]));
    } else {
      const dx = Math.min(1 - right, Math.max(-left, move[0])), dy = Math.min(1 - bottom, Math.max(-top, move[1]));
      left += dx; right += dx; top += dy; bottom += dy;
    }
    camera.setZone(hand, left, top, right, bottom);
    localStorage.setItem(`brenvolada.cameraZone${two ? 1 + hand : 0}`, JSON.stringify(camera.zone(hand)));
    showZones();
  });
  $('sensitivity').addEventListener('input', () => {
    localStorage.setItem(sensitivityKey(), $('sensitivity').value);
    applySensitivity();
  });
  $('calibrate').addEventListener('click', calibrate);
  window.addEventListener('pagehide', close);

  return { choose, stats: () => ({ frames, delaysMs: [...delaysMs], mediaSeconds }) };
}
