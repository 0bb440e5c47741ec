// The tablet page: a second paint panel over the panel's own WebSocket (same host, same port).
// Which parameters exist, their ranges, members and whether they apply now come from the
// panel's `list`; values, their confirmed state and the link from `get` and the pushes. The page
// keeps no rules of its own: what it may not set, the panel refuses and the page shows so.
'use strict';

(() => {
  const TOKEN_KEY = 'orvex.token';  // sessionStorage: this tab only, gone when it closes
  const RETRY_MS = [500, 1000, 2000, 4000];
  const HEARTBEAT_MS = 4000;        // a request now and then, so a vanished panel is noticed
  const HEARTBEAT_LIMIT_MS = 6000;

  const $ = (selector, root = document) => root.querySelector(selector);
  const $$ = (selector, root = document) => Array.from(root.querySelectorAll(selector));

  const page = {
    ws: null,
    live: false,        // connected, allowed and filled: values on screen are the panel's
    nextId: 1,
    waiting: new Map(), // request id -> resolve
    catalogue: new Map(),
    camera: null,       // the panel's current camera, the one the page shows
    multiCamera: false,
    values: new Map(),  // name -> value of the shown camera, as the panel has it
    texts: new Map(),   // name -> the value as the windows show it, where the panel says
    states: new Map(),
    attempt: 0,
    awaitingToken: false,
    offered: null,      // a token typed in, tried on the next connection
    retryTimer: 0,
    heartbeatTimer: 0,
    lastAnswer: 0,
    relisting: false,
  };

  // Texts from the panel are always set as text, never as markup.
  function setText(el, text) {
    el.textContent = text == null ? '' : String(text);
  }

  function message(text) {
    setText($('#message'), text);
  }

  // ---- the connection ------------------------------------------------------------------

  function request(op, body = {}) {
    const ws = page.ws;
    if (!ws || ws.readyState !== WebSocket.OPEN)
      return Promise.resolve({ error: { code: 'failed', message: 'not connected' } });
    const id = page.nextId++;
    ws.send(JSON.stringify(Object.assign({ id, op }, body)));
    return new Promise((resolve) => page.waiting.set(id, resolve));
  }

  function connect() {
    clearTimeout(page.retryTimer);
    const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
    const ws = new WebSocket(`${scheme}://${location.host}/`);
    page.ws = ws;
    showConnection('Connecting to the panel…');
    ws.onopen = () => {
      page.lastAnswer = Date.now();
      begin().catch((e) => message(String(e)));
    };
    ws.onmessage = (event) => {
      page.lastAnswer = Date.now();
      let m;
      try {
        m = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      if (m.id != null && page.waiting.has(m.id)) {
        const resolve = page.waiting.get(m.id);
        page.waiting.delete(m.id);
        resolve(m);
      } else if (m.event) {
        onPush(m);
      }
    };
    ws.onclose = () => {
      if (page.ws !== ws)
        return;
      page.ws = null;
      for (const resolve of page.waiting.values())
        resolve({ error: { code: 'failed', message: 'not connected' } });
      page.waiting.clear();
      if (page.awaitingToken) {
        // Nothing to retry until a token is typed in.
        page.live = false;
        document.body.classList.add('disconnected');
        page.values.clear();
        page.texts.clear();
        page.states.clear();
        renderAll();
        return;
      }
      lost();
    };
  }

  // Never a stale value as live: everything greys and blanks until the panel answers again.
  function lost() {
    page.live = false;
    clearInterval(page.heartbeatTimer);
    document.body.classList.add('disconnected');
    page.values.clear();
    page.texts.clear();
    page.states.clear();
    renderAll();
    setText($('#link'), '');
    const wait = RETRY_MS[Math.min(page.attempt, RETRY_MS.length - 1)];
    page.attempt += 1;
    let left = Math.ceil(wait / 1000);
    const tell = () => showConnection(`Not connected to the panel — trying again in ${left} s`);
    tell();
    const tick = setInterval(() => {
      left -= 1;
      if (left > 0)
        tell();
      else
        clearInterval(tick);
    }, 1000);
    page.retryTimer = setTimeout(() => {
      clearInterval(tick);
      connect();
    }, wait);
  }

  function showConnection(text) {
    setText($('#connection'), text);
  }

  async function begin() {
    // A token just typed in, else the one this tab was let in with.
    const offered = page.offered;
    page.offered = null;
    const token = offered || sessionStorage.getItem(TOKEN_KEY);
    if (token) {
      const r = await request('auth', { token });
      if (r.error) {
        if (r.error.code === 'failed')
          return;  // the connection went; it is tried again
        sessionStorage.removeItem(TOKEN_KEY);
        return askToken(r.error.message);
      }
      if (offered)
        sessionStorage.setItem(TOKEN_KEY, offered);
      $('#tokenBox').hidden = true;
      page.awaitingToken = false;
    }
    const listed = await request('list');
    if (listed.error) {
      if (listed.error.code === 'not_allowed')
        return askToken();
      throw new Error(listed.error.message);
    }
    const subscribed = await request('subscribe');
    if (subscribed.error)
      throw new Error(subscribed.error.message);
    applyList(listed.result);
    showLink(subscribed.result.link);
    showTally(subscribed.result.tally);
    await fill();
    page.attempt = 0;
    page.live = true;
    document.body.classList.remove('disconnected');
    showConnection('Connected');
    renderAll();
    startHeartbeat();
  }

  function startHeartbeat() {
    clearInterval(page.heartbeatTimer);
    page.heartbeatTimer = setInterval(() => {
      if (!page.ws)
        return;
      if (Date.now() - page.lastAnswer > HEARTBEAT_LIMIT_MS) {
        page.ws.close();
        return;
      }
      request('get', { names: ['camera.mode'] });
    }, HEARTBEAT_MS);
  }

  // The panel wants a token. The connection is let go meanwhile (the panel gives a client only
  // seconds to present one); typing it in connects again.
  function askToken(problem) {
    page.awaitingToken = true;
    const box = $('#tokenBox');
    const wasHidden = box.hidden;
    box.hidden = false;
    setText($('#tokenProblem'), problem ? `The token was refused: ${problem}` : '');
    showConnection('The panel asks for a token');
    const input = $('#tokenInput');
    if (wasHidden || problem)
      input.value = '';
    input.focus();
    if (page.ws)
      page.ws.close();
  }

  function sendToken() {
    const token = $('#tokenInput').value.trim();
    if (!token)
      return;
    page.offered = token;
    setText($('#tokenProblem'), '');
    if (page.ws)
      page.ws.close();
    page.ws = null;
    connect();
  }

  // ---- what the panel says -------------------------------------------------------------

  function applyList(result) {
    page.catalogue.clear();
    for (const p of result.parameters)
      page.catalogue.set(p.name, p);
    page.camera = result.currentCamera;
    const id = page.catalogue.get('id.camera');
    page.multiCamera = !!(id && id.available);
    buildChoices();
  }

  // The shown camera's values and states, and in the multi-camera mode every camera's ID.
  async function fill() {
    const names = [...$$('[data-param]').map((el) => el.dataset.param), 'id.title', 'id.camera'];
    const r = await request('get', { camera: page.camera, names: names.filter((n) => page.catalogue.has(n)) });
    if (r.error)
      throw new Error(r.error.message);
    page.values = new Map(Object.entries(r.result.values));
    page.texts = new Map(Object.entries(r.result.texts || {}));
    page.states = new Map(Object.entries(r.result.states || {}));
    page.ids = new Map();
    if (page.multiCamera) {
      for (let n = 1; n <= 8; n += 1) {
        const c = await request('get', { camera: n, names: ['id.camera'] });
        if (!c.error)
          page.ids.set(n, c.result.values['id.camera']);
      }
    }
  }

  function onPush(m) {
    if (m.event === 'changed') {
      if (m.camera !== page.camera) {
        // Another camera's refresh: the panel chose another camera.
        relist();
        return;
      }
      page.values.set(m.name, m.value);
      if (m.text != null)
        page.texts.set(m.name, m.text);
      else
        page.texts.delete(m.name);
      if (m.name === 'id.camera' && page.ids)
        page.ids.set(m.camera, m.value);
      render(m.name);
    } else if (m.event === 'state') {
      if (m.camera !== page.camera)
        return;
      page.states.set(m.name, { state: m.state, since: m.since, reason: m.reason });
      render(m.name);
    } else if (m.event === 'link') {
      showLink(m);
    } else if (m.event === 'catalogue') {
      if (Array.isArray(m.parameters)) {
        // Only what changed comes: limits and whether each is taken now.
        for (const p of m.parameters)
          page.catalogue.set(p.name, p);
        renderAll();
      } else {
        relist();
      }
    } else if (m.event === 'result') {
      showResult(m);
    } else if (m.event === 'tally') {
      showTally(m.cameras);
    }
  }

  async function relist() {
    if (page.relisting || !page.live)
      return;
    page.relisting = true;
    try {
      const listed = await request('list');
      if (!listed.error) {
        applyList(listed.result);
        await fill();
        renderAll();
      }
    } finally {
      page.relisting = false;
    }
  }

  function showLink(link) {
    const el = $('#link');
    if (!link) {
      setText(el, '');
      return;
    }
    el.classList.toggle('offline', !link.online);
    setText(el, link.online ? `online · queue ${link.queue}` : `OFFLINE · queue ${link.queue}`);
  }

  // The vision mixer's lamps, where the panel hears them: the shown camera's beside its name,
  // every camera's on its button. An unknown state says so, never a silent "off air".
  const TALLY_TEXTS = { programme: 'ON AIR', preview: 'PREVIEW', no_tally: 'NO TALLY' };
  function showTally(cameras) {
    page.tally = new Map(Object.entries(cameras || {}).map(([c, t]) => [Number(c), t]));
    renderTally();
  }
  function renderTally() {
    const el = $('#tally');
    const t = page.live && page.tally ? page.tally.get(page.camera) : undefined;
    const text = TALLY_TEXTS[t] || '';
    el.hidden = !text;
    el.className = t || '';
    setText(el, text);
    for (const b of $$('#cameras button')) {
      const lamp = page.live && page.tally ? page.tally.get(Number(b.dataset.camera)) : undefined;
      b.dataset.tally = lamp || '';
    }
  }

  // ---- drawing ---------------------------------------------------------------------------

  function available(name) {
    const p = page.catalogue.get(name);
    return page.live && !!p && p.available !== false;
  }

  function markState(el, name) {
    const s = page.live ? page.states.get(name) : null;
    el.dataset.state = s ? s.state : 'unknown';
    el.title = s && s.reason ? `${s.state}: ${s.reason}` : '';
  }

  function render(name) {
    for (const el of $$(`[data-param="${CSS.escape(name)}"]`)) {
      if (el.classList.contains('fader'))
        el.fader.render();
      else if (el.classList.contains('choice'))
        renderChoice(el);
    }
    if (name === 'id.title' || name === 'id.camera')
      renderIdentity();
  }

  function renderAll() {
    for (const el of $$('.fader'))
      el.fader.render();
    for (const el of $$('.choice'))
      renderChoice(el);
    for (const b of $$('button.operation'))
      b.disabled = !page.live;
    renderIdentity();
    renderCameras();
    renderTally();
  }

  function renderIdentity() {
    const parts = [];
    if (page.live && page.camera != null) {
      if (page.multiCamera) {
        parts.push(`Camera ${page.camera}`);
        const id = page.values.get('id.camera');
        if (id)
          parts.push(String(id).trim());
      }
      const title = page.values.get('id.title');
      if (title && String(title).trim())
        parts.push(String(title).trim());
    }
    setText($('#cameraName'), parts.join(' · '));
  }

  function renderCameras() {
    const nav = $('#cameras');
    nav.hidden = !page.multiCamera;
    if (!page.multiCamera)
      return;
    if (!nav.children.length) {
      for (let n = 1; n <= 8; n += 1) {
        const b = document.createElement('button');
        b.type = 'button';
        b.dataset.camera = String(n);
        const number = document.createElement('span');
        number.className = 'number';
        setText(number, n);
        const id = document.createElement('span');
        id.className = 'id';
        b.append(number, id);
        b.addEventListener('click', () => chooseCamera(n));
        nav.append(b);
      }
    }
    for (const b of nav.children) {
      const n = Number(b.dataset.camera);
      b.disabled = !page.live;
      b.classList.toggle('chosen', page.live && n === page.camera);
      b.setAttribute('aria-pressed', String(page.live && n === page.camera));
      setText($('.id', b), page.live && page.ids ? String(page.ids.get(n) || '').trim() : '');
    }
  }

  async function chooseCamera(n) {
    const r = await request('camera.select', { camera: n });
    if (r.error)
      message(r.error.message);
    else
      relist();
  }

  // Choice buttons are made from the parameter's members as the panel lists them.
  function buildChoices() {
    for (const el of $$('.choice')) {
      const p = page.catalogue.get(el.dataset.param);
      if (!p || el.dataset.built === p.members.map((m) => m.name).join())
        continue;
      el.dataset.built = p.members.map((m) => m.name).join();
      el.replaceChildren();
      for (const m of p.members) {
        const b = document.createElement('button');
        b.type = 'button';
        b.dataset.value = m.name;
        setText(b, m.name.toUpperCase());
        b.addEventListener('click', () => setValue(p.name, m.name));
        el.append(b);
      }
    }
  }

  function renderChoice(el) {
    const name = el.dataset.param;
    const value = page.live ? page.values.get(name) : undefined;
    for (const b of el.children) {
      b.disabled = !available(name);
      b.classList.toggle('chosen', b.dataset.value === value);
      b.setAttribute('aria-pressed', String(b.dataset.value === value));
    }
    el.classList.toggle('unavailable', page.live && !available(name));
    markState(el, name);
  }

  async function setValue(name, value) {
    const r = await request('set', { values: { [name]: value } });
    if (r.error) {
      const detail = r.error.details && r.error.details[name];
      message(detail ? detail.message : r.error.message);
      render(name);
    }
    return r;
  }

  // A value as the windows show it: the panel's text for the value it holds, the number while
  // a drag is ahead of the panel.
  function shownText(name, v) {
    if (v === page.values.get(name) && page.texts.has(name))
      return page.texts.get(name);
    return String(v);
  }

  // AUTO WHITE and BLACK: "doing", then the camera's result in the panel's words.
  const RESULT_CAPTIONS = { 'auto.white': 'AUTO WHITE', 'auto.black': 'AUTO BLACK' };
  function showResult(m) {
    const caption = RESULT_CAPTIONS[m.operation];
    if (!caption || m.camera !== page.camera)
      return;
    setText($('#result'), `${caption}: ${m.text || m.stage}`);
  }

  // ---- faders ----------------------------------------------------------------------------

  // A vertical fader, top the maximum. A drag moves the value by how far the finger or mouse
  // travels, never to where it lands, so a touch alone changes nothing. At most one value is
  // sent per animation frame, and always the last one.
  class Fader {
    constructor(el) {
      this.el = el;
      this.name = el.dataset.param;
      el.setAttribute('role', 'slider');
      el.setAttribute('aria-orientation', 'vertical');
      el.tabIndex = 0;
      const caption = document.createElement('span');
      caption.className = 'caption';
      setText(caption, el.dataset.caption);
      this.valueEl = document.createElement('span');
      this.valueEl.className = 'value';
      this.track = document.createElement('div');
      this.track.className = 'track';
      this.thumb = document.createElement('div');
      this.thumb.className = 'thumb';
      this.track.append(this.thumb);
      el.append(this.valueEl, this.track, caption);
      el.setAttribute('aria-label', `${el.dataset.caption} ${this.name}`);
      this.drag = null;   // {pointer, y, value} while held
      this.wanted = null; // the value to send at the next frame
      this.sent = null;
      this.inflight = null;
      this.frame = 0;
      this.track.addEventListener('pointerdown', (e) => this.down(e));
      this.track.addEventListener('pointermove', (e) => this.move(e));
      this.track.addEventListener('pointerup', (e) => this.up(e));
      this.track.addEventListener('pointercancel', (e) => this.up(e));
      this.track.addEventListener('lostpointercapture', (e) => this.up(e));
      el.addEventListener('keydown', (e) => this.key(e));
      el.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    }

    info() {
      return page.catalogue.get(this.name);
    }

    enabled() {
      return available(this.name);
    }

    // What the fader shows: the value being dragged, else the panel's.
    shown() {
      if (!page.live)
        return undefined;
      if (this.wanted != null)
        return this.wanted;
      if (this.inflight != null)
        return this.inflight;
      return page.values.get(this.name);
    }

    down(e) {
      if (!this.enabled() || !page.values.has(this.name))
        return;
      e.preventDefault();
      this.track.setPointerCapture(e.pointerId);
      this.drag = { pointer: e.pointerId, y: e.clientY, value: page.values.get(this.name) };
      this.wanted = this.drag.value;
      this.sent = this.drag.value;
      this.el.classList.add('held');
    }

    move(e) {
      if (!this.drag || e.pointerId !== this.drag.pointer)
        return;
      const p = this.info();
      const travel = this.track.clientHeight - this.thumb.offsetHeight;
      if (travel <= 0)
        return;
      const perPixel = (p.max - p.min) / travel;
      const v = Math.round(this.drag.value + (this.drag.y - e.clientY) * perPixel);
      this.want(Math.min(p.max, Math.max(p.min, v)));
    }

    up(e) {
      if (!this.drag || (e.pointerId != null && e.pointerId !== this.drag.pointer))
        return;
      this.drag = null;
      this.el.classList.remove('held');
      if (!this.frame)
        this.wanted = null;
      this.render();
    }

    key(e) {
      const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: 4, PageDown: -4 };
      if (!(e.key in steps) || !this.enabled() || !page.values.has(this.name))
        return;
      e.preventDefault();
      this.nudge(steps[e.key]);
    }

    wheel(e) {
      if (!this.enabled() || !page.values.has(this.name) || e.deltaY === 0)
        return;
      e.preventDefault();
      this.nudge(e.deltaY < 0 ? 1 : -1);
    }

    nudge(delta) {
      const p = this.info();
      this.sent = null;
      // From what the fader shows: a step taken before the panel has answered the last one
      // counts too.
      const from = this.shown();
      this.want(Math.min(p.max, Math.max(p.min, from + delta)));
    }

    want(v) {
      this.wanted = v;
      this.render();
      if (!this.frame)
        this.frame = requestAnimationFrame(() => this.flush());
    }

    flush() {
      this.frame = 0;
      const v = this.wanted;
      if (!this.drag)
        this.wanted = null;
      if (v == null || v === this.sent)
        return;
      this.sent = v;
      // Shown until the panel has answered, so the fader does not fall back for a moment.
      this.inflight = v;
      setValue(this.name, v).then(() => {
        if (this.inflight === v)
          this.inflight = null;
        this.render();
      });
    }

    render() {
      const p = this.info();
      const v = this.shown();
      const known = page.live && p && v !== undefined;
      const enabled = known && this.enabled();
      this.el.classList.toggle('unavailable', page.live && !!p && !this.enabled());
      this.el.setAttribute('aria-disabled', String(!enabled));
      setText(this.valueEl, known ? shownText(this.name, v) : '—');
      this.thumb.hidden = !known;
      if (known) {
        const frac = (v - p.min) / (p.max - p.min || 1);
        this.thumb.style.setProperty('--position', String(1 - frac));
        this.el.setAttribute('aria-valuemin', p.min);
        this.el.setAttribute('aria-valuemax', p.max);
        this.el.setAttribute('aria-valuenow', v);
      }
      markState(this.el, this.name);
    }
  }

  // ---- start -----------------------------------------------------------------------------

  document.addEventListener('DOMContentLoaded', () => {
    for (const el of $$('.fader'))
      el.fader = new Fader(el);
    for (const b of $$('button.operation')) {
      b.addEventListener('click', async () => {
        const body = b.dataset.scene ? { scene: Number(b.dataset.scene) } : {};
        const caption = `${b.closest('.group').querySelector('h2').textContent} ${b.textContent}`;
        const scene = b.dataset.op === 'scene.recall';
        if (!scene)
          setText($('#result'), `${caption}: sent`);  // the panel's pushes tell the rest
        const r = await request(b.dataset.op, body);
        if (r.error)
          message(r.error.message);
        else if (scene)
          message(`Scene ${b.dataset.scene} recalled`);
      });
    }
    $('#tokenSend').addEventListener('click', sendToken);
    $('#tokenInput').addEventListener('keydown', (e) => {
      if (e.key === 'Enter')
        sendToken();
    });
    renderAll();
    connect();
  });
})();
