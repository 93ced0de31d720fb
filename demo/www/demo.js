// The demo page: shows what the native side told it once the device is ready,
// then plays one round of the game's services: it signs the player in to the
// game service, submits a score and an achievement, shows the leaderboard,
// plays a sound, records analytics events and re-places the banner. The links
// in the page do the rest (achievements, the game service app, the sound
// again, the banner re-placed or removed).
var demo = {
    board: 'tamberwhisk.demo.highscores',
    achievement: 'tamberwhisk.demo.first-round',
    score: 1500,
    sound: 'sounds/click.wav',
    base: '',
    game: 'not signed in',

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
    showAchievements: function () { demo.gameService('showAchievements'); },
    openGameCenter: function () { demo.gameService('openGameCenter'); },

    report: function (game) {
        demo.game = game;
        document.getElementById('game').textContent = game;
        window.demoReport = demo.base + '; game: ' + game;
    }
};

document.addEventListener('deviceready', function () {
    var d = window.device;
    var deviceText = d.platform + ' ' + d.version + ' "' + d.name + '" (trellis ' + d.trellis + ')';
    var launchText = typeof invokeString === 'string' ? invokeString : 'none';
    var settingsText = window.Settings ? JSON.stringify(window.Settings) : 'none';
    document.getElementById('device').textContent = deviceText;
    document.getElementById('launch-url').textContent = launchText;
    document.getElementById('settings').textContent = settingsText;
    demo.base = 'device: ' + deviceText + '; launch URL: ' + launchText;
    window.demoReport = demo.base;
    console.log('demo: ' + window.demoReport);

    demo.logPageView('title');
    demo.resetBanner();
    demo.playSound();
    demo.gameService('authenticateLocalPlayer');
}, false);

// The bridge script turns the game service's answers into these document events.
document.addEventListener('gamecenterlogin', function () {
    console.log('demo: signed in to the game service');
    demo.report('signed in');
    demo.logEvent('signed-in');
    demo.gameService('reportScore', [demo.board, demo.score]);
    demo.gameService('reportAchievementIdentifier', [demo.achievement, 100]);
}, false);

document.addEventListener('gamecenterloginfailed', function () {
    console.log('demo: could not sign in to the game service');
    demo.report('sign-in failed');
}, false);

document.addEventListener('gamecenterscoresubmitted', function () {
    console.log('demo: score ' + demo.score + ' submitted to ' + demo.board);
    demo.report('signed in, score ' + demo.score + ' submitted');
    demo.logEvent('score-submitted');
    demo.gameService('showLeaderboard', [demo.board]);
}, false);

document.addEventListener('gamecenterscorefailed', function () {
    console.log('demo: the score was not accepted');
    demo.report('signed in, score refused');
}, false);

function handleOpenURL(url) {
    document.getElementById('launch-url').textContent = url;
    console.log('demo: opened ' + url);
}

window.addEventListener('orientationchange', demo.resetBanner, false);
