// The playable ad around the game, in the one-file build only: the game
// starts once the ad container's bridge (the standard in-app ad interface,
// window.mraid, where the container gives one) is ready and the ad is in
// view, holds still while it is out of view, and after the first level (won
// or lost) or a set time of play an end card offers the game's store page.
// Its install button opens the store through the bridge, or in a new window
// without one.
//
// The store's address and the time come from the build (web/assemble.py
// --store-url, --end-card-seconds) or from the address: ?store=URL,
// ?endcard=SECONDS. Adds no global name: it works through window.crush.
"use strict";

(function () {
  const crush = window.crush;
  const params = new URLSearchParams(location.search);
  const storeUrl = params.get("store") || /*@STORE_URL@*/"";
  const endSeconds = Number(params.get("endcard")) || /*@END_CARD_SECONDS@*/60;
  const bridge = window.mraid;
  // How often the ad looks at the game (milliseconds).
  const LOOK_MS = 200;

  const style = document.createElement("style");
  style.textContent = `
    #end-card { position: fixed; inset: 0; display: flex; flex-direction: column; align-items: center;
      justify-content: center; gap: 24px; background: rgba(39, 48, 74, 0.92); color: #fff; font-size: 24px;
      text-align: center; padding: max(24px, env(safe-area-inset-top)) 24px; }
    #end-card.hidden { display: none; }
    #install { min-width: 200px; min-height: 56px; font: inherit; font-weight: bold; border: 0;
      border-radius: 28px; background: #f5b733; color: #27304a; }`;
  document.head.appendChild(style);
  const card = document.createElement("div");
  card.id = "end-card";
  card.className = "hidden";
  card.innerHTML = '<div>Crush them all in the full game!</div><button id="install" type="button">Install</button>';
  document.body.appendChild(card);

  // In view: the container's word where it has a bridge, else always.
  let inView = !bridge;
  let ended = false;
  let playedMs = 0;
  let last = null;

  function follow(viewable) {
    inView = viewable;
    if (ended) return;
    if (viewable) crush.resume();
    else crush.pause();
  }

  if (bridge) {
    const ready = () => {
      bridge.addEventListener("viewableChange", follow);
      follow(bridge.isViewable());
    };
    if (bridge.getState() === "loading") bridge.addEventListener("ready", ready);
    else ready();
  }

  function install() {
    if (!storeUrl) return;
    if (bridge && typeof bridge.open === "function") bridge.open(storeUrl);
    else window.open(storeUrl, "_blank");
  }
  document.getElementById("install").addEventListener("click", install);

  function showCard() {
    ended = true;
    crush.pause();
    card.classList.remove("hidden");
  }

  // Play time counts while the game runs in view; the first level's end or
  // enough of it brings the card.
  let started = false;
  const timer = setInterval(() => {
    const s = crush.status();
    const now = performance.now();
    if (!s || s.firstFrameMs === null) return;
    if (!started) {
      started = true;
      if (!inView) crush.pause();
    }
    if (last !== null && inView && !s.held) playedMs += now - last;
    last = now;
    if (s.state === "Finish" || playedMs >= endSeconds * 1000) {
      clearInterval(timer);
      showCard();
    }
  }, LOOK_MS);
})();
