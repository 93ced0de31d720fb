// "Tap the whisk": the game itself, without the app's plugins (demo.js wires
// them to the hooks). A whisk moves around the field; a tap on it scores a
// point and makes it hop elsewhere, a bit faster; a tap beside it costs two
// seconds; a round lasts 30 s. A tap after the round starts the next one.
//
// The game's logic does not depend on drawing: where the page has no canvas
// drawing (the headless engine has none), rounds, scores and hooks run the
// same and only draw() is skipped; taps then come from game.tapAt(x, y).
var game = (function () {
    'use strict';

    var ROUND_SECONDS = 30;
    var MISS_PENALTY_SECONDS = 2;
    var TOP_BAND = 64;    // score, time and best above the field
    var BOTTOM_BAND = 56; // the app's ad banner covers the bottom 50 points
    var FRAME_MS = 1000 / 30; // the timer fallback's frame rate
    var RESTART_GRACE_MS = 1000; // taps just after the end do not restart at once

    var canvas = null;
    var context = null;
    var width = 320;
    var height = 480;
    var hooks = {};
    var lastTick = 0;
    var overSince = 0;
    var flash = { text: '', x: 0, y: 0, until: 0 };

    var game = {
        state: 'idle', // 'idle' before the first round, then 'playing' or 'over'
        paused: false,
        round: 0,
        score: 0,
        best: 0,
        timeLeft: 0,
        speed: 1, // the settings' difficulty scales the whisk's speed
        target: { x: 160, y: 240, radius: 30, vx: 0, vy: 0 },

        // hooks: roundStarted(round), hit(score), missed(timeLeft),
        // roundEnded(score, best, newBest), paused(), resumed().
        // canvasElement may be null or unable to draw.
        attach: function (canvasElement, gameHooks) {
            hooks = gameHooks || {};
            canvas = canvasElement;
            context = canvas && typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null;
            if (canvas && canvas.addEventListener) {
                canvas.addEventListener('touchstart', onTouch, false);
                canvas.addEventListener('mousedown', onMouse, false);
            }
            window.addEventListener('resize', game.resize, false);
            game.resize();
            lastTick = Date.now();
            schedule();
            return context !== null;
        },

        // The canvas fills the window, in device pixels for a sharp picture.
        resize: function () {
            width = window.innerWidth || 320;
            height = window.innerHeight || 480;
            if (context) {
                var ratio = window.devicePixelRatio || 1;
                canvas.width = Math.round(width * ratio);
                canvas.height = Math.round(height * ratio);
                canvas.style.width = width + 'px';
                canvas.style.height = height + 'px';
                context.setTransform(ratio, 0, 0, ratio, 0, 0);
            }
            keepInField(game.target);
            draw();
        },

        start: function () {
            game.round += 1;
            game.state = 'playing';
            game.score = 0;
            game.timeLeft = ROUND_SECONDS;
            game.target.radius = Math.max(22, Math.min(width, height) / 10);
            hop();
            call('roundStarted', game.round);
        },

        // A tap at page coordinates; answers what it did, for the log.
        tapAt: function (x, y) {
            if (game.paused)
                return 'paused';
            if (game.state !== 'playing') {
                if (game.state === 'over' && Date.now() - overSince < RESTART_GRACE_MS)
                    return 'wait';
                game.start();
                return 'round ' + game.round + ' started';
            }
            var t = game.target;
            var dx = x - t.x, dy = y - t.y;
            // A finger is wider than the whisk's outline: a fifth more counts.
            if (dx * dx + dy * dy <= t.radius * t.radius * 1.44) {
                game.score += 1;
                showFlash('+1', t.x, t.y);
                hop();
                call('hit', game.score);
                return 'hit, score ' + game.score;
            }
            game.timeLeft = Math.max(0, game.timeLeft - MISS_PENALTY_SECONDS);
            showFlash('-' + MISS_PENALTY_SECONDS + ' s', x, y);
            call('missed', game.timeLeft);
            return 'miss, ' + Math.ceil(game.timeLeft) + ' s left';
        },

        // The app went away or came back: the clock stops while paused.
        pause: function () {
            if (game.paused)
                return;
            game.paused = true;
            call('paused');
            draw();
        },

        resume: function () {
            if (!game.paused)
                return;
            game.paused = false;
            lastTick = Date.now(); // the time away does not count
            call('resumed');
        }
    };

    function call(name, a, b, c) {
        if (typeof hooks[name] === 'function')
            hooks[name](a, b, c);
    }

    function field() {
        return { left: 0, top: TOP_BAND, right: width, bottom: Math.max(TOP_BAND + 1, height - BOTTOM_BAND) };
    }

    function keepInField(t) {
        var f = field();
        t.x = Math.min(Math.max(t.x, f.left + t.radius), Math.max(f.left + t.radius, f.right - t.radius));
        t.y = Math.min(Math.max(t.y, f.top + t.radius), Math.max(f.top + t.radius, f.bottom - t.radius));
    }

    // A new place and direction; each point makes the whisk faster.
    function hop() {
        var t = game.target, f = field();
        t.x = f.left + t.radius + Math.random() * Math.max(0, f.right - f.left - 2 * t.radius);
        t.y = f.top + t.radius + Math.random() * Math.max(0, f.bottom - f.top - 2 * t.radius);
        var angle = Math.random() * 2 * Math.PI;
        var pointsPerSecond = (60 + 12 * game.score) * game.speed;
        t.vx = Math.cos(angle) * pointsPerSecond;
        t.vy = Math.sin(angle) * pointsPerSecond;
    }

    // Moves the whisk, bouncing off the field's edges.
    function move(seconds) {
        var t = game.target, f = field();
        t.x += t.vx * seconds;
        t.y += t.vy * seconds;
        if (t.x < f.left + t.radius || t.x > f.right - t.radius)
            t.vx = -t.vx;
        if (t.y < f.top + t.radius || t.y > f.bottom - t.radius)
            t.vy = -t.vy;
        keepInField(t);
    }

    function end() {
        game.state = 'over';
        game.timeLeft = 0;
        overSince = Date.now();
        var newBest = game.score > game.best;
        if (newBest)
            game.best = game.score;
        call('roundEnded', game.score, game.best, newBest);
    }

    function frame() {
        var now = Date.now();
        // A long gap (a throttled page) is not played through at once.
        var seconds = Math.min(now - lastTick, 250) / 1000;
        lastTick = now;
        if (game.state === 'playing' && !game.paused) {
            game.timeLeft -= seconds;
            move(seconds);
            if (game.timeLeft <= 0)
                end();
        }
        draw();
        schedule();
    }

    // Without requestAnimationFrame (the headless engine) a timer drives the frames.
    function schedule() {
        if (typeof window.requestAnimationFrame === 'function')
            window.requestAnimationFrame(frame);
        else
            setTimeout(frame, FRAME_MS);
    }

    function onTouch(event) {
        event.preventDefault(); // no mouse events made up after the touch
        var touch = event.changedTouches && event.changedTouches[0];
        if (touch)
            tapFromClient(touch.clientX, touch.clientY);
    }

    function onMouse(event) {
        tapFromClient(event.clientX, event.clientY);
    }

    function tapFromClient(clientX, clientY) {
        var box = canvas.getBoundingClientRect();
        game.tapAt(clientX - box.left, clientY - box.top);
    }

    function showFlash(text, x, y) {
        flash = { text: text, x: x, y: y, until: Date.now() + 600 };
    }

    function draw() {
        if (!context)
            return;
        var c = context;
        c.fillStyle = '#16324f';
        c.fillRect(0, 0, width, height);
        c.fillStyle = '#1d4266';
        var f = field();
        c.fillRect(f.left, f.top, f.right - f.left, f.bottom - f.top);

        c.fillStyle = '#ffffff';
        c.font = 'bold 20px sans-serif';
        c.textBaseline = 'middle';
        c.textAlign = 'left';
        c.fillText('Score ' + game.score, 12, TOP_BAND / 2);
        c.textAlign = 'center';
        c.fillText(Math.ceil(Math.max(0, game.timeLeft)) + ' s', width / 2, TOP_BAND / 2);
        c.textAlign = 'right';
        c.fillText('Best ' + game.best, width - 12, TOP_BAND / 2);

        if (game.state === 'playing')
            drawWhisk(c, game.target);
        if (Date.now() < flash.until) {
            c.textAlign = 'center';
            c.fillStyle = flash.text === '+1' ? '#ffd166' : '#ef476f';
            c.fillText(flash.text, flash.x, flash.y - game.target.radius);
        }

        var message = game.paused ? 'Paused'
            : game.state === 'over' ? 'Score ' + game.score + ' - tap to play again'
            : game.state === 'idle' ? 'Tap to play' : '';
        if (message) {
            c.textAlign = 'center';
            c.fillStyle = '#ffffff';
            c.fillText(message, width / 2, (f.top + f.bottom) / 2);
        }
    }

    // A whisk: a ring where a tap counts, three wire loops and a handle, wobbling.
    function drawWhisk(c, t) {
        var r = t.radius;
        c.save();
        c.translate(t.x, t.y);
        c.fillStyle = 'rgba(255, 255, 255, 0.12)';
        c.beginPath();
        c.arc(0, 0, r, 0, 2 * Math.PI);
        c.fill();
        c.rotate(Math.sin(Date.now() / 250) * 0.3);
        c.strokeStyle = '#e8eef4';
        c.lineWidth = 2;
        [0.45, 0.28, 0.1].forEach(function (half) {
            c.beginPath();
            c.ellipse(0, -r * 0.2, r * half, r * 0.6, 0, 0, 2 * Math.PI);
            c.stroke();
        });
        c.strokeStyle = '#f4a259';
        c.lineWidth = 6;
        c.lineCap = 'round';
        c.beginPath();
        c.moveTo(0, r * 0.4);
        c.lineTo(0, r * 0.95);
        c.stroke();
        c.restore();
    }

    return game;
})();
