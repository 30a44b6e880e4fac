// The game as a page on a phone: the songs and the offline copy fetched once the game runs, a
// hidden page paused and silent, the back gesture kept inside the game, a phone held sideways
// treated as away.
Module['postRun'] = Module['postRun'] || [];

(function () {
  function call(name, args) {
    return Module['ccall'](name, name === 'cupful_scene' ? 'string' : 'number', (args || []).map(function () { return 'string'; }), args || []);
  }
  // The back key as the browser gives it to the game (the game reads keys from the page's own
  // key events), let go a little later so that two frames see it.
  function backKey() {
    var key = { key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true };
    window.dispatchEvent(new KeyboardEvent('keydown', key));
    setTimeout(function () { window.dispatchEvent(new KeyboardEvent('keyup', key)); }, 100);
  }
  function audioContext() {
    return Module['SDL2'] && Module['SDL2'].audioContext ? Module['SDL2'].audioContext : null;
  }

  // The songs are not in the start-up data (assets/audio/later.json lists them): once the first
  // frames are drawn they are fetched, written where the list says, and the game told, so a
  // song already playing is heard from where it is.
  function fetchSongs() {
    var list;
    try {
      list = JSON.parse(new TextDecoder().decode(FS.readFile('/assets/audio/later.json')));
    } catch (e) {
      return;
    }
    Module['cupfulSongs'] = 0;
    Object.keys(list).forEach(function (name) {
      var file = list[name].file;
      fetch('songs/' + file).then(function (r) {
        if (!r.ok) throw new Error(r.status);
        return r.arrayBuffer();
      }).then(function (bytes) {
        FS.writeFile('/assets/audio/' + file, new Uint8Array(bytes));
        call('cupful_clip_arrived', [name]);
        Module['cupfulSongs']++;
      }).catch(function (e) { console.warn('cupful: the song ' + file + ' could not be fetched (' + e.message + ')'); });
    });
  }

  // Hidden (another app, the screen off) or sideways: a level pauses and the sound stops; back
  // in view, the sound goes on and the pause window waits. A hidden page draws no frames, so
  // the pause is asked for as it comes back, before the game's clock moves on.
  var away = false, pauseOnReturn = false;
  function sideways() {
    return window.matchMedia('(orientation: landscape) and (pointer: coarse) and (max-height: 540px)').matches;
  }
  function update() {
    var hidden = document.visibilityState === 'hidden';
    var now = hidden || sideways();
    if (now === away) return;
    away = now;
    var ctx = audioContext();
    if (away) {
      if (call('cupful_playing')) {
        if (hidden) pauseOnReturn = true;
        else backKey();
      }
      if (ctx && ctx.state === 'running') ctx.suspend();
    } else {
      if (pauseOnReturn && call('cupful_playing')) backKey();
      pauseOnReturn = false;
      if (ctx && ctx.state === 'suspended') ctx.resume();
    }
    Module['cupfulAway'] = away;
  }

  // The back gesture: while a level is played, the page holds one history entry of its own; the
  // gesture takes it back, which runs the game's back action (the pause window, or closing the
  // window on top) and puts the entry back. Outside levels the gesture leaves the page as usual.
  var held = false;
  function inLevel(scene) { return /^(Level[0-9]+|InfinityMode.*)$/.test(scene); }
  function watchScene() {
    var scene = call('cupful_scene');
    if (inLevel(scene) && !held) {
      history.pushState({ cupful: true }, '');
      held = true;
    }
  }
  window.addEventListener('popstate', function () {
    if (!held) return;
    held = false;
    if (inLevel(call('cupful_scene'))) {
      backKey();
      watchScene();
    }
  });

  Module['postRun'].push(function () {
    document.addEventListener('visibilitychange', update);
    window.addEventListener('resize', update);
    update();
    setInterval(watchScene, 250);
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        fetchSongs();
        // Offline play and installing: the service worker keeps this version's files. Asked for
        // once the menu runs, so its copy does not compete with the start for the network.
        if ('serviceWorker' in navigator && location.protocol !== 'file:') {
          navigator.serviceWorker.register('sw.js').catch(function (e) { console.info('cupful: no offline copy: ' + e.message); });
        }
      });
    });
  });
})();
