// The demo page: shows what the native side told it once the device is ready.
document.addEventListener('deviceready', function () {
    var d = window.device;
    var deviceText = d.platform + ' ' + d.version + ' "' + d.name + '" (trellis ' + d.trellis + ')';
    var launchText = typeof invokeString === 'string' ? invokeString : 'none';
    var settingsText = window.Settings ? JSON.stringify(window.Settings) : 'none';
    document.getElementById('device').textContent = deviceText;
    document.getElementById('launch-url').textContent = launchText;
    document.getElementById('settings').textContent = settingsText;
    window.demoReport = 'device: ' + deviceText + '; launch URL: ' + launchText;
    console.log('demo: ' + window.demoReport);
}, false);

function handleOpenURL(url) {
    document.getElementById('launch-url').textContent = url;
    console.log('demo: opened ' + url);
}
