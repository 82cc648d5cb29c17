// What the presenter shows, on the page: the canvas enlarged to fit, the line
// input's blinking mark over it, and the bell. The run's rows are drawn here.

const pageCanvas = document.getElementById('page');
const markBlock = document.getElementById('mark');
const frame = document.getElementById('frame');
const focusHint = document.getElementById('focus-hint');
const onscreenKeys = document.getElementById('onscreen-keys');
const pageContext = pageCanvas.getContext('2d', { alpha: false });

const blinkPhaseMs = 530;   // the window's cursor blink
// Below this many CSS pixels of width the page no longer fits at one device
// pixel a page pixel on most phones, so it is scaled to the width instead.
const narrowWidth = 640;

// CSS pixels a page pixel.
const view = { scale: 1 };

// In Chromium (the one browser with navigator.userAgentData) the page is seen as a
// picture of the page canvas, shown by a canvas of its own over it. Chromium copies
// every 2D canvas on screen into each frame it commits, changed or not, so a shown
// page canvas was copied at every blink of the mark; a picture handed over once a
// change is not. Firefox copies neither, and a second canvas costs it more at each
// blink, so there the page canvas is shown itself. The page canvas stays where it
// is, unseen, for the focus, the keys and whoever reads it back.
const shown = (() => {
  if (!navigator.userAgentData || typeof OffscreenCanvas !== 'function'
    || !OffscreenCanvas.prototype.transferToImageBitmap) return null;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('bitmaprenderer');
  if (!context) return null;
  canvas.id = 'shown-page';
  canvas.setAttribute('aria-hidden', 'true');
  const picture = new OffscreenCanvas(pageCanvas.width, pageCanvas.height);
  const drawing = picture.getContext('2d', { alpha: false });
  canvas.width = pageCanvas.width;
  canvas.height = pageCanvas.height;
  pageCanvas.after(canvas);
  frame.classList.add('chromium');
  return { canvas, context, picture, drawing };
})();

// The largest whole factor of device pixels that fits under what is above the
// page; on a narrow screen, the page scaled to the width, as a phone needs.
export function fitPage() {
  const ratio = window.devicePixelRatio || 1;
  const width = document.documentElement.clientWidth - 16;
  const narrow = width < narrowWidth;
  const touch = matchMedia('(hover: none) and (pointer: coarse)').matches;
  if (onscreenKeys) onscreenKeys.hidden = !(narrow || touch);
  frame.style.left = '0px';
  frame.style.top = '0px';
  const above = frame.getBoundingClientRect().top + window.scrollY;
  const height = window.innerHeight - above - (focusHint?.offsetHeight ?? 0) - 16;
  if (narrow) {
    view.scale = width / 640;
  } else {
    const factor = Math.max(1, Math.floor(Math.min(width * ratio / 640, height * ratio / 480)));
    view.scale = factor / ratio;
  }
  const cssPixels = (pixels) => `${pixels * view.scale}px`;
  frame.style.width = cssPixels(640);
  frame.style.height = cssPixels(480);
  pageCanvas.style.width = cssPixels(pageCanvas.width);
  pageCanvas.style.height = cssPixels(pageCanvas.height);
  if (shown) {
    shown.canvas.style.width = pageCanvas.style.width;
    shown.canvas.style.height = pageCanvas.style.height;
  }
  if (!narrow) snapToDevicePixels(ratio);
  placeMark();
}

// Centring and the text above can leave the frame between two pixels, where the
// browser would blend neighbouring page pixels. Chromium keeps the page sharp only
// where the frame starts on a whole CSS pixel that is also a whole device pixel,
// so it moves right and down to the nearest such place.
function snapToDevicePixels(ratio) {
  const { left, top } = frame.getBoundingClientRect();
  const nudge = (at) => {
    const first = Math.ceil(at - 0.001);
    for (let place = first; place < first + 64; place += 1) {
      if (Math.abs(place * ratio - Math.round(place * ratio)) < 0.001) return place - at;
    }
    return first - at;
  };
  frame.style.left = `${nudge(left)}px`;
  frame.style.top = `${nudge(top)}px`;
}

export function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
    .addEventListener('change', () => { fitPage(); watchPixelRatio(); }, { once: true });
}

export function showRows(heap, address, width, height, first, last) {
  if (pageCanvas.height !== height) {
    pageCanvas.height = height;
    fitPage();
  }
  const pixels = new Uint8ClampedArray(heap.buffer, address, width * height * 4);
  const image = new ImageData(pixels, width, height);
  pageContext.putImageData(image, 0, 0, 0, first, width, last - first + 1);
  if (shown) showPicture(image);
  if (!performance.getEntriesByName('first-frame').length) performance.mark('first-frame');
}

// The whole page goes into the picture each time, as handing it over leaves the
// drawing blank; the shown canvas takes it without a copy, in this same task.
function showPicture(image) {
  const { canvas, context, picture, drawing } = shown;
  for (const each of [picture, canvas]) {
    if (each.width !== image.width || each.height !== image.height) {
      each.width = image.width;
      each.height = image.height;
    }
  }
  drawing.putImageData(image, 0, 0);
  context.transferFromImageBitmap(picture.transferToImageBitmap());
}

// --- The cursor mark: a small block over the page, blinking by a timer ---
// A blink changes the mark's opacity alone, on a layer of its own; in Chromium
// between two values it takes without the page being painted or its layers worked
// out again (see style.css), as a text field's caret blinks. A CSS animation would
// wake the compositor at every frame instead of twice a second.

const mark = { box: null, timer: 0 };

// Places the mark over its page pixels at the page's present enlargement.
function placeMark() {
  if (!mark.box) return;
  const { scale } = view;
  // The page is as wide as the frame and centred in its height.
  const top = (480 - pageCanvas.height) / 2;
  const { x, y, width, height } = mark.box;
  // A transform, unlike left and width, is not rounded to layout units, so the mark
  // lands on whole device pixels as the page's own pixels do.
  Object.assign(markBlock.style, {
    width: `${width}px`, height: `${height}px`,
    transform: `translate(${x * scale}px, ${(top + y) * scale}px) scale(${scale})`,
  });
}

export function showMark(x, y, width, height, rgb, restart) {
  clearInterval(mark.timer);
  mark.timer = 0;
  mark.box = width === 0 ? null : { x, y, width, height };
  markBlock.hidden = !mark.box;
  if (!mark.box) return;
  markBlock.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
  placeMark();
  if (restart) markBlock.classList.add('lit');
  mark.timer = setInterval(() => markBlock.classList.toggle('lit'), blinkPhaseMs);
}

// --- The bell: a short square-wave beep, as the window's ---

const bell = { context: null, soundingUntil: 0, rung: 0, quietTimer: 0 };

export function ring(count) {
  bell.rung += count;
  document.body.dataset.bells = String(bell.rung);
  if (!window.AudioContext) return;
  bell.context ??= new AudioContext();
  const audio = bell.context;
  audio.resume();
  let at = Math.max(audio.currentTime, bell.soundingUntil);
  // Held-down keys that each ring must not pile up seconds of beeping.
  for (let i = 0; i < count && at - audio.currentTime < 0.42; i += 1) {
    const tone = new OscillatorNode(audio, { type: 'square', frequency: 800 });
    const gain = new GainNode(audio, { gain: 0.06 });
    tone.connect(gain).connect(audio.destination);
    tone.start(at);
    tone.stop(at + 0.1);
    at += 0.14;
  }
  bell.soundingUntil = at;
  // A running audio context costs the processor even in silence.
  clearTimeout(bell.quietTimer);
  bell.quietTimer = setTimeout(() => audio.suspend(), (at - audio.currentTime) * 1000 + 200);
}
