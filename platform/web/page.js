// The page's side of the browser backend: it keeps the keys until the program
// takes them, wakes the program's waits, sizes and paints the canvas, sounds
// the tone and shows the end of the run.  The program calls it from web.cpp.
// It is set up by the loader (below), just before the program starts.
var sumwisePage = null;
function startPage() {
  'use strict';
  const WIDTH = 640;
  const HEIGHT = 400;
  const canvas = document.getElementById('display');
  const context = canvas.getContext('2d', { alpha: false });
  const touchRow = document.getElementById('touch');
  const endLine = document.getElementById('ended');
  // The live regions, in the program's order of voices: message, score,
  // screen, answer.
  const regions = ['said-message', 'said-score', 'said-screen', 'said-answer']
    .map(function (id) { return document.getElementById(id); });
  const pendingSay = regions.map(function () { return null; });
  // What the user's system asks of the look.
  const media = function (query) {
    return window.matchMedia ? window.matchMedia(query) : { matches: false, addEventListener: function () {} };
  };
  const steady = media('(prefers-reduced-motion: reduce)');
  const strong = media('(prefers-contrast: more), (forced-colors: active)');

  // Keydowns not yet taken by the program, oldest first, and how many it has
  // room for (it says so at each wait; none once it has ended).  Keys past
  // the room are dropped, as by a PC whose keyboard buffer was full.
  const keys = [];
  let room = 0;
  // Ends the program's current wait early when a key comes; null when the
  // program is not waiting or its wait is a pause.
  let wakeOnKey = null;
  // Ends any wait early, for the program to draw again; null when it is not waiting.
  let wakeNow = null;
  let audio = null;
  let firstFrame = true;

  // Keys that only change the others, and locks: they have no code alone.
  const MODIFIERS = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft',
    'AltRight', 'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'CapsLock', 'NumLock', 'ScrollLock',
    'ContextMenu', 'Fn', 'FnLock']);

  // The square wave of the tone: the same graph for the page's context and
  // for an offline one that renders it to samples.
  function toneGraph(ctx, hertz, seconds, when) {
    const oscillator = ctx.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    const gain = ctx.createGain();
    gain.gain.value = 0.15;  // a square wave at full scale is harsh
    oscillator.connect(gain);
    gain.connect(ctx.destination);
    oscillator.start(when);
    oscillator.stop(when + seconds);
    return oscillator;
  }

  // Browsers let a page make sound only after the user has done something,
  // so the audio starts with the first key.  Audio that is missing or fails
  // in any way is silence: the drill goes on without it.
  function startAudio() {
    try {
      if (!audio) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        audio = new Context();
      }
      if (audio.state === 'suspended') Promise.resolve(audio.resume()).catch(function () {});
    } catch (e) {
      // Silence.
    }
  }

  function push(key) {
    startAudio();
    if (keys.length >= room) return;
    keys.push(key);
    if (wakeOnKey) wakeOnKey();
  }

  document.addEventListener('keydown', function (event) {
    if (event.isComposing || MODIFIERS.has(event.code)) return;
    const oneCharacter = Array.from(event.key).length === 1;
    // Some keyboards name no physical key: only what they type counts then.
    if (event.code === '' && !oneCharacter) return;
    // The system's own combinations (and a way to full screen) stay the browser's.
    if (event.metaKey || event.code === 'F11') return;
    event.preventDefault();
    if (touchRow.classList.contains('shown')) {  // a keyboard is there after all
      touchRow.classList.remove('shown');
      fit();
    }
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    // The text tells the keypad's digits from its cursor keys: it is the
    // digit exactly when the browser's Num Lock state made one.
    push({
      code: event.code,
      text: oneCharacter ? event.key : '',
      shift: event.shiftKey,
      ctrl: event.ctrlKey && !altGraph,
      alt: event.altKey && !altGraph,
    });
  }, true);
  // Keys the page keeps must not do their browser action on release either.
  document.addEventListener('keyup', function (event) {
    if (!event.metaKey && event.code !== 'F11') event.preventDefault();
  }, true);
  document.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // The on-screen keys: the keydowns a keyboard would send for them.
  const TOUCH_KEYS = [
    ['1', 'Digit1', '1'], ['2', 'Digit2', '2'], ['3', 'Digit3', '3'], ['4', 'Digit4', '4'],
    ['5', 'Digit5', '5'], ['6', 'Digit6', '6'], ['7', 'Digit7', '7'], ['8', 'Digit8', '8'],
    ['9', 'Digit9', '9'], ['0', 'Digit0', '0'], ['\u232B', 'Backspace', ''], ['Enter', 'Enter', ''],
    ['Esc', 'Escape', ''], ['\u2191', 'ArrowUp', ''], ['\u2193', 'ArrowDown', ''],
  ];
  // Each key is named by what it types.
  const TOUCH_NAMES = { Backspace: 'Backspace', Enter: 'Enter', Escape: 'Esc', ArrowUp: 'Up', ArrowDown: 'Down' };
  // Made when first shown: most pages never show them, and making them
  // held up the first frame of every page.
  function showTouchKeys() {
    // (forEach: the toolchain's minifier mangles for-of.)
    if (touchRow.childElementCount === 0) {
      TOUCH_KEYS.forEach(function (entry) {
        const label = entry[0], code = entry[1], text = entry[2];
        const button = document.createElement('button');
        button.textContent = label;
        button.dataset.code = code;
        button.setAttribute('aria-label', TOUCH_NAMES[code] || text);
        button.addEventListener('pointerdown', function (event) {
          event.preventDefault();
          push({ code: code, text: text, shift: false, ctrl: false, alt: false });
        });
        touchRow.appendChild(button);
      });
    }
    touchRow.classList.add('shown');
  }
  // A device whose only pointer is coarse has, as far as a page can tell, no
  // keyboard; a touch anywhere shows the keys too.
  if (window.matchMedia && window.matchMedia('(any-pointer: fine)').matches === false &&
      window.matchMedia('(any-pointer: coarse)').matches) {
    showTouchKeys();
  }
  document.addEventListener('touchstart', function () {
    if (!touchRow.classList.contains('shown')) {
      showTouchKeys();
      fit();
    }
  }, { passive: true });

  // The height of a row below the display; a hidden one is not measured, so
  // that fitting at the start does not lay out the page before its first frame.
  const heightOf = function (row) { return row.classList.contains('shown') ? row.offsetHeight : 0; };
  // The largest whole-number scale that fits beside what else is shown, in
  // the screen's own pixels so that every cell pixel is the same size; on a
  // screen smaller than the display itself, as large as fits.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth * ratio;
    const height = (window.innerHeight - heightOf(touchRow) - heightOf(endLine)) * ratio;
    const fits = Math.min(width / WIDTH, height / HEIGHT);
    const scale = fits >= 1 ? Math.floor(fits) : Math.max(fits, 0.1);
    canvas.style.width = (WIDTH * scale / ratio) + 'px';
    canvas.style.height = (HEIGHT * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  // Fitted and focused in the first frame: either would lay the page out
  // now, ahead of the program's first frame, and the frame does it anyway.
  requestAnimationFrame(function () {
    fit();
    // A screen reader passes the keys through to the focused application.
    canvas.focus();
  });
  // A change of the look is drawn at once.
  const redraw = function () { if (wakeNow) wakeNow(); };
  steady.addEventListener('change', redraw);
  strong.addEventListener('change', redraw);

  document.getElementById('again').addEventListener('click', function (event) {
    event.preventDefault();
    location.reload();
  });

  return {
    toneGraph: toneGraph,

    // Resolves at the deadline (on the performance.now() clock; below zero:
    // none), or sooner at a key when keys wake it.  Until the program takes
    // them, the page keeps at most `keyRoom` keys.
    wait: function (deadline, keysWake, keyRoom) {
      room = keyRoom;
      return new Promise(function (resolve) {
        if (keysWake && keys.length > 0) {
          resolve();
          return;
        }
        let timer = null;
        const done = function () {
          if (timer !== null) clearTimeout(timer);
          wakeOnKey = null;
          wakeNow = null;
          resolve();
        };
        wakeNow = done;
        // Whole milliseconds up: a timer a fraction early would only wake the
        // program to wait again.
        if (deadline >= 0) timer = setTimeout(done, Math.max(0, Math.ceil(deadline - performance.now())));
        if (keysWake) wakeOnKey = done;
      });
    },

    takeKey: function () { return keys.shift() || null; },

    // Puts a text in its live region.  The same text again is said again:
    // the region is emptied first and filled a moment later.
    say: function (voice, text) {
      const region = regions[voice];
      if (!region) return;
      if (pendingSay[voice] !== null) clearTimeout(pendingSay[voice]);
      pendingSay[voice] = null;
      if (region.textContent !== text) {
        region.textContent = text;
        return;
      }
      region.textContent = '';
      pendingSay[voice] = setTimeout(function () {
        pendingSay[voice] = null;
        region.textContent = text;
      }, 100);
    },

    // Bit 0: nothing blinks; bit 1: the strong-contrast look.
    look: function () { return (steady.matches ? 1 : 0) | (strong.matches ? 2 : 0); },

    // Paints the changed rectangle of the RGBA frame in one write.
    show: function (rgba, x, y, w, h) {
      const frame = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, WIDTH * HEIGHT * 4),
        WIDTH, HEIGHT);
      context.putImageData(frame, 0, 0, x, y, w, h);
      if (firstFrame) {
        firstFrame = false;
        performance.mark('sumwise-first-frame');
      }
    },

    // Resolves once what is drawn is on the screen: in the first task after
    // the animation frame that paints it.  A page out of sight paints no
    // frames: there it waits no more than a moment.  The keys typed
    // meanwhile are kept, as in a wait.
    painted: function (keyRoom) {
      room = keyRoom;
      return new Promise(function (resolve) {
        const channel = new MessageChannel();
        channel.port1.onmessage = function () { resolve(); };
        requestAnimationFrame(function () { channel.port2.postMessage(0); });
        setTimeout(resolve, 100);
      });
    },

    tone: function (hertz, milliseconds) {
      // Before the first key no sound is allowed.  A context still starting
      // plays the tone as soon as it runs.
      if (!audio) return;
      try {
        const now = audio.currentTime;
        if (Number.isFinite(now)) toneGraph(audio, hertz, milliseconds / 1000, now);
      } catch (e) {
        // Silence, as in startAudio.
      }
    },

    showEnd: function () {
      room = 0;
      keys.length = 0;
      touchRow.classList.remove('shown');
      endLine.classList.add('shown');
      fit();
    },
  };
}

// The program's first wait returns from main, which the loader takes for
// an exit and reports by throwing; the run goes on, so nothing is thrown for
// it (a fault is still thrown).  (ExitStatus is the loader's own.)
Module['quit'] = function (status, toThrow) {
  if (!(toThrow instanceof ExitStatus)) throw toThrow;
};

// The program was inflated by the page's first script while the page was
// read; here it is compiled and started at once, with no task in between: a
// task more would come after whatever else the browser has waiting.  A
// browser that compiles or instantiates no module this large so, or whose
// bytes come later, gets the promises.  The page is set up first, so it is
// ready before the program starts.  (abort is the loader's own, in scope
// when it calls this.)
Module['instantiateWasm'] = function (imports, receive) {
  sumwisePage = startPage();
  window.sumwise = { toneGraph: sumwisePage.toneGraph };
  let module = null;
  if (sumwiseWasm.bytes) {
    let instance = null;
    try {
      module = new WebAssembly.Module(sumwiseWasm.bytes);
      instance = new WebAssembly.Instance(module, imports);
    } catch (e) {
      // Below, with the module if it compiled.
    }
    if (instance) {
      receive(instance, module);
      return {};
    }
  }
  const compiled = module ? Promise.resolve(module)
    : sumwiseWasm.ready.then(function (bytes) { return WebAssembly.compile(bytes); });
  compiled
    .then(function (m) {
      return WebAssembly.instantiate(m, imports).then(function (instance) { return [instance, m]; });
    })
    .then(function (ready) { receive(ready[0], ready[1]); }, abort);
  return {};
};
