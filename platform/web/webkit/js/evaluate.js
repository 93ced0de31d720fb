// Called with the host's script text: evaluates it in the page's global
// scope and answers what the headless engine answers: null for undefined and
// null, ['value', text] for any other completion value, or ['error', text]
// for an exception thrown.
(function (source) {
    try {
        var value = (0, eval)(source);
        return value === undefined || value === null ? null : ['value', String(value)];
    } catch (error) {
        return ['error', String(error)];
    }
})
