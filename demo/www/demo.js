// The demo page: "Tap the whisk" (game.js) played with the app's plugins.
// Once the device is ready it shows what the native side told it (device,
// connection, launch URL, settings), signs the player in to the game service
// and starts the first round. A hit plays the click sound; the best score is
// kept in local storage and, at the end of each round, submitted to the
// leaderboard, which is then shown; analytics events mark the rounds; the
// game pauses while the app is away. Everything it does is also written to
// the console, so a run without drawing (the headless engine) can be
// followed in the log. The links in the page do the rest (leaderboard,
// achievements, the game service app, the banner re-placed or removed).
var demo = {
    board: 'tamberwhisk.demo.highscores',
    achievement: 'tamberwhisk.demo.first-round',
    sound: 'sounds/click.wav',
    bestKey: 'tamberwhisk.demo.best',
    base: '',
    game: 'not signed in',
    signedIn: false,
    submitted: 0, // the score whose submission is on its way

    // The game service, sound and banner plugins read their arguments from the
    // first place on, so they are sent without a callback (trellis.send).
    gameService: function (action, args) { trellis.send('GameCenter', action, args || []); },
    playSound: function () { trellis.send('SoundPlug', 'play', [demo.sound]); },
    // After the page turned: the banner goes back to the bottom centre.
    resetBanner: function () { trellis.send('AdManager', 'resetPosition', []); },
    // Until the next page load, which places a new banner.
    removeBanner: function () { trellis.send('AdManager', 'removeAds', []); },
    logEvent: function (name) { trellis.exec('Flurry', 'logEvent', [name]); },
    logPageView: function (name) { trellis.exec('Flurry', 'logPageView', [name]); },
    showLeaderboard: function () { demo.gameService('showLeaderboard', [demo.board]); },
    showAchievements: function () { demo.gameService('showAchievements'); },
    openGameCenter: function () { demo.gameService('openGameCenter'); },

    // Storage can be missing or refuse (a private mode, a full quota): the
    // game then keeps its best score for this page only.
    readBest: function () {
        try {
            return parseInt(window.localStorage.getItem(demo.bestKey), 10) || 0;
        } catch (error) {
            return 0;
        }
    },
    storeBest: function (best) {
        try {
            window.localStorage.setItem(demo.bestKey, String(best));
        } catch (error) {
            console.log('demo: best score not stored: ' + error.message);
        }
    },

    show: function (id, text) {
        var element = document.getElementById(id);
        if (element)
            element.textContent = text;
    },

    report: function (game) {
        demo.game = game;
        demo.show('game', game);
        window.demoReport = demo.base + '; game: ' + game;
    },

    connection: function () {
        var network = navigator.network && navigator.network.connection;
        return network ? network.type : 'unknown';
    },

    // What the game tells the app.
    hooks: {
        roundStarted: function (round) {
            console.log('demo: round ' + round + ' started, 30 s; best so far ' + game.best);
            demo.logEvent('round-started');
        },
        hit: function (score) {
            console.log('demo: hit, score ' + score);
            demo.playSound();
        },
        missed: function (timeLeft) {
            console.log('demo: missed, ' + Math.ceil(timeLeft) + ' s left');
        },
        roundEnded: function (score, best, newBest) {
            console.log('demo: round ' + game.round + ' over, score ' + score + (newBest ? ', a new best' : ', best ' + best));
            demo.logEvent('round-over');
            if (newBest)
                demo.storeBest(best);
            if (!demo.signedIn) {
                demo.report('not signed in, best ' + best + ' kept on this device');
                return;
            }
            demo.submitted = best;
            demo.gameService('reportScore', [demo.board, best]);
            if (game.round === 1)
                demo.gameService('reportAchievementIdentifier', [demo.achievement, 100]);
        },
        paused: function () { console.log('demo: paused with ' + Math.ceil(game.timeLeft) + ' s left'); },
        resumed: function () { console.log('demo: resumed'); }
    }
};

document.addEventListener('deviceready', function () {
    var d = window.device;
    var deviceText = d.platform + ' ' + d.version + ' "' + d.name + '" (trellis ' + d.trellis + ')';
    var launchText = typeof invokeString === 'string' ? invokeString : 'none';
    var settings = window.Settings || null;
    demo.show('device', deviceText);
    demo.show('connection', demo.connection());
    demo.show('launch-url', launchText);
    demo.show('settings', settings ? JSON.stringify(settings) : 'none');
    demo.base = 'device: ' + deviceText + '; launch URL: ' + launchText;
    window.demoReport = demo.base;
    console.log('demo: ' + window.demoReport + '; connection: ' + demo.connection());

    demo.logPageView('title');
    demo.resetBanner();
    demo.gameService('authenticateLocalPlayer');

    game.best = demo.readBest();
    game.speed = { easy: 0.7, normal: 1, hard: 1.4 }[settings && settings.difficulty] || 1;
    var drawing = game.attach(document.getElementById('field'), demo.hooks);
    if (!drawing)
        console.log('demo: no canvas drawing here: the game runs undrawn, taps through game.tapAt(x, y)');
    game.start();
}, false);

// The bridge script turns the game service's answers into these document events.
document.addEventListener('gamecenterlogin', function () {
    console.log('demo: signed in to the game service');
    demo.signedIn = true;
    demo.report('signed in');
    demo.logEvent('signed-in');
}, false);

document.addEventListener('gamecenterloginfailed', function () {
    console.log('demo: could not sign in to the game service');
    demo.report('sign-in failed');
}, false);

document.addEventListener('gamecenterscoresubmitted', function () {
    console.log('demo: score ' + demo.submitted + ' submitted to ' + demo.board);
    demo.report('signed in, best ' + demo.submitted + ' submitted');
    demo.logEvent('score-submitted');
    demo.showLeaderboard();
}, false);

document.addEventListener('gamecenterscorefailed', function () {
    console.log('demo: the score was not accepted');
    demo.report('signed in, score refused');
}, false);

// The app's life cycle: away (a call, the home button) pauses the round.
document.addEventListener('resign', game.pause, false);
document.addEventListener('pause', game.pause, false);
document.addEventListener('resume', game.resume, false);
document.addEventListener('active', game.resume, false);

// Raised only where the connection plugin watches the network.
function showConnection() { demo.show('connection', demo.connection()); }
document.addEventListener('online', showConnection, false);
document.addEventListener('offline', showConnection, false);

function handleOpenURL(url) {
    demo.show('launch-url', url);
    console.log('demo: opened ' + url);
}

window.addEventListener('orientationchange', demo.resetBanner, false);
