// Drives the tablet page in the installed Chromium for the browser tests and the benchmark.
// One JSON request a line on standard input, one JSON answer a line on standard output:
//   {"id": 1, "cmd": "open", "page": "a", "url": "http://127.0.0.1:9460/", "width": 1280, ...}
//   {"id": 1, "ok": true, "value": ...}  or  {"id": 1, "error": "..."}
// The test program (C++, with the panel in it) decides what to check; this only acts and reads.
import { createInterface } from 'node:readline';
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function findChromium() {
  if (process.env.ORVX_CHROMIUM)
    return existsSync(process.env.ORVX_CHROMIUM) ? process.env.ORVX_CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const path = join(dir, name);
      if (existsSync(path))
        return path;
    }
  }
  return null;
}

const out = (m) => process.stdout.write(JSON.stringify(m) + '\n');

// Every page counts what it sends and when its animation frames run, for the one-value-a-frame
// rule, and keeps its errors (a Content-Security-Policy violation among them).
const PROBE = () => {
  window.__probe = { sets: [], frames: 0, errors: [], moves: [], updates: [] };
  window.addEventListener('pointermove', () => window.__probe.moves.push(performance.timeOrigin + performance.now()), true);
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    try {
      const m = JSON.parse(data);
      if (m.op === 'set')
        window.__probe.sets.push({ t: performance.timeOrigin + performance.now(), frame: window.__probe.frames, values: m.values });
    } catch (e) { /* not ours */ }
    return send.call(this, data);
  };
  const count = () => { window.__probe.frames += 1; requestAnimationFrame(count); };
  requestAnimationFrame(count);
  document.addEventListener('securitypolicyviolation', (e) => window.__probe.errors.push(`CSP: ${e.violatedDirective} ${e.blockedURI}`));
};

let browser = null;
const pages = new Map();  // name -> {context, page, errors, cdp}

async function launch() {
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch (e) {
    throw new Error(`unavailable: playwright-core is not installed (npm ci in tests/page): ${e.message}`);
  }
  const executablePath = findChromium();
  if (!executablePath)
    throw new Error('unavailable: no Chromium on PATH (Debian package chromium)');
  const root = process.getuid && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath,
    headless: true,
    // The sandbox stays on unless we run as root, where Chromium refuses to start with it.
    chromiumSandbox: !root,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
  return executablePath;
}

function entry(name) {
  const e = pages.get(name);
  if (!e)
    throw new Error(`no page ${name}`);
  return e;
}

async function thumbCentre(page, selector) {
  const box = await page.locator(`${selector} .thumb`).boundingBox();
  if (!box)
    throw new Error(`no thumb for ${selector}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const commands = {
  async launch() {
    return await launch();
  },

  async open({ page: name, url, width = 1280, height = 800, touch = false }) {
    const context = await browser.newContext({
      viewport: { width, height }, hasTouch: touch, isMobile: touch, deviceScaleFactor: 1,
    });
    await context.addInitScript(PROBE);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
    pages.set(name, { context, page, errors, cdp: null });
    const response = await page.goto(url);
    return response ? response.status() : 0;
  },

  async close({ page: name }) {
    const e = entry(name);
    pages.delete(name);
    await e.context.close();
    return true;
  },

  async viewport({ page: name, width, height }) {
    await entry(name).page.setViewportSize({ width, height });
    return true;
  },

  // The value of a JavaScript expression in the page.
  async eval({ page: name, js }) {
    return await entry(name).page.evaluate(js);
  },

  // Waits until the expression is true in the page; its value.
  // Polled from here: the page's own policy forbids the string evaluation that Playwright's
  // waitForFunction does inside the page.
  async waitFor({ page: name, js, timeout = 10000 }) {
    const { page } = entry(name);
    const end = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await page.evaluate(js);
      } catch (e) {
        // A page being reloaded has no context for a moment.
        if (!/context was destroyed|navigat/i.test(String(e)))
          throw e;
      }
      if (value)
        return value;
      if (Date.now() > end)
        throw new Error(`not within ${timeout} ms`);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  },

  async click({ page: name, selector }) {
    await entry(name).page.click(selector);
    return true;
  },

  async fill({ page: name, selector, text }) {
    await entry(name).page.fill(selector, text);
    return true;
  },

  async press({ page: name, selector, key }) {
    await entry(name).page.press(selector, key);
    return true;
  },

  // Drags a fader's thumb by dy pixels (negative is up) in steps, with the mouse or a finger.
  // Answers the time (ms since the epoch) of the first movement as the page saw it.
  async drag({ page: name, selector, dy, steps = 10, touch = false, hold = 0 }) {
    const { page } = entry(name);
    const from = await thumbCentre(page, selector);
    const began = Date.now();
    if (!touch) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      for (let i = 1; i <= steps; i += 1)
        await page.mouse.move(from.x, from.y + (dy * i) / steps);
      if (hold)
        await page.waitForTimeout(hold);
      await page.mouse.up();
      return began;
    }
    const e = entry(name);
    if (!e.cdp)
      e.cdp = await e.context.newCDPSession(page);
    const point = (y) => [{ x: from.x, y, id: 1 }];
    await e.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.y) });
    for (let i = 1; i <= steps; i += 1)
      await e.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(from.y + (dy * i) / steps) });
    await e.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    return began;
  },

  // Presses a key count times on an element as fast as the browser takes them.
  async keys({ page: name, selector, key, count }) {
    const e = entry(name);
    await e.page.focus(selector);
    if (!e.cdp)
      e.cdp = await e.context.newCDPSession(e.page);
    const codes = { ArrowUp: 38, ArrowDown: 40, PageUp: 33, PageDown: 34 };
    const sent = [];
    for (let i = 0; i < count; i += 1) {
      for (const type of ['rawKeyDown', 'keyUp'])
        sent.push(e.cdp.send('Input.dispatchKeyEvent', { type, key, code: key, windowsVirtualKeyCode: codes[key] }));
    }
    await Promise.all(sent);
    return true;
  },

  async closeAll() {
    for (const [name, e] of pages) {
      pages.delete(name);
      await e.context.close();
    }
    return true;
  },

  // From now on, every change of the element's text is noted with its time (ms since the
  // epoch) in window.__probe.updates.
  async watch({ page: name, selector }) {
    return await entry(name).page.evaluate((sel) => {
      const el = document.querySelector(sel);
      new MutationObserver(() => window.__probe.updates.push({ t: performance.timeOrigin + performance.now(), text: el.textContent }))
        .observe(el, { childList: true, characterData: true, subtree: true });
      return true;
    }, selector);
  },

  // A mouse held on a fader's thumb and moved in single steps, for the benchmark.
  async mouseDown({ page: name, selector }) {
    const { page } = entry(name);
    const at = await thumbCentre(page, selector);
    entry(name).mouse = at;
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    return true;
  },
  async mouseMove({ page: name, dy }) {
    const e = entry(name);
    e.mouse.y += dy;
    await e.page.mouse.move(e.mouse.x, e.mouse.y);
    return true;
  },
  async mouseUp({ page: name }) {
    await entry(name).page.mouse.up();
    return true;
  },

  async fetch({ page: name, path }) {
    return await entry(name).page.evaluate(async (p) => {
      const r = await fetch(p, { cache: 'no-store' });
      return { status: r.status, body: await r.text(), type: r.headers.get('content-type') };
    }, path);
  },

  async screenshot({ page: name, path }) {
    await entry(name).page.screenshot({ path });
    return true;
  },

  async errors({ page: name }) {
    const e = entry(name);
    const probe = await e.page.evaluate(() => (window.__probe ? window.__probe.errors : []));
    return [...e.errors, ...probe];
  },

  async quit() {
    if (browser)
      await browser.close();
    browser = null;
    return true;
  },
};

const lines = createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    let request;
    try {
      request = JSON.parse(line);
    } catch (e) {
      out({ id: null, error: `not JSON: ${line}` });
      return;
    }
    const handler = commands[request.cmd];
    if (!handler) {
      out({ id: request.id, error: `unknown command ${request.cmd}` });
      return;
    }
    try {
      out({ id: request.id, ok: true, value: (await handler(request)) ?? null });
    } catch (e) {
      out({ id: request.id, error: String(e && e.message ? e.message : e) });
    }
  });
});
lines.on('close', async () => {
  await queue;
  if (browser)
    await browser.close();
  process.exit(0);
});
